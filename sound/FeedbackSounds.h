#pragma once
#include <memory>

// The two short sounds of the buttons and the refused steps, played in the
// background; a new one cuts off one still playing.
class FeedbackSounds
{
public:
    enum class Sound
    {
        Click, // RCBNCLCK
        Error, // RCERROR
    };
    virtual ~FeedbackSounds() = default;
    virtual void Play(Sound sound) = 0;
};

std::unique_ptr<FeedbackSounds> MakeFeedbackSounds();
