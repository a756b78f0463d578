#include "line/SystemErrorText.h"

#include <cstring>

namespace tavlik {

std::string SystemErrorText(int code) { return std::strerror(code); }

} // namespace tavlik
