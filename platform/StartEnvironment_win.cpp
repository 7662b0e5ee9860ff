/*
 * Windows sets nothing before Qt starts, so started programs inherit the environment unchanged.
 */
#include "StartEnvironment.h"

namespace platform {

void PrepareStartEnvironment() {}

QProcessEnvironment ChildEnvironment()
{
    return QProcessEnvironment::systemEnvironment();
}

} // namespace platform
