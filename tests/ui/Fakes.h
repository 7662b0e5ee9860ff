#pragma once
// Recorders in place of the modal world around the main window.

#include <Globals.h>
#include <Services.h>
#include <calendarfunctions.h>
#include <uhr3form01.h>

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordingMessageBoxes : MessageBoxes
{
    struct Box
    {
        std::string kind, caption, text;
    };
    std::vector<Box> boxes;
    void Information(QWidget*, const QString& text) override
    {
        boxes.push_back({"information", "Information", text.toStdString()});
    }
    void Plain(QWidget*, const QString& caption, const QString& text) override
    {
        boxes.push_back({"plain", caption.toStdString(), text.toStdString()});
    }
    void Error(QWidget*, const QString& text) override
    {
        boxes.push_back({"error", "", text.toStdString()});
    }
};

struct RecordingDialogs : DialogRunner
{
    std::vector<std::string> shown; // object names of the dialogs shown
    std::function<void(QDialog&)> whileShown;
    int Exec(QDialog& dialog) override
    {
        shown.push_back(dialog.objectName().toStdString());
        if (whileShown) {
            whileShown(dialog);
        }
        return QDialog::Accepted;
    }
};

struct RecordingHelp : HelpViewer
{
    bool succeeds = true;
    int calls = 0;
    bool ShowContents() override
    {
        ++calls;
        return succeeds;
    }
};

// A main window with recorders, a private settings folder and default
// settings, created the way the program creates it.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        SetClockSource([this] { return now; });
        SpeakerEnabled = true;
        SoundEnabled = true;
        SoundCardPresent = true;
        MaxHours = 11;
        services = Services{&messages, &dialogs, &help};
    }
    void TearDown() override
    {
        window.reset();
        FreeGlyphs();
        ResetClockSource();
    }
    TUhrFormular& create()
    {
        window = std::make_unique<TUhrFormular>(services);
        Guarded(window.get(), services.messages, [this] { window->FormCreate(); });
        return *window;
    }

    QTemporaryDir config;
    TDateTime now = EncodeDate(2026, 12, 16) + MakeTime(10, 3, 27, 500);
    RecordingMessageBoxes messages;
    RecordingDialogs dialogs;
    RecordingHelp help;
    Services services;
    std::unique_ptr<TUhrFormular> window;
};
