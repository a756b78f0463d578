#pragma once
// Why a name is no rfc2217:// name, in the window's language: the port names layer
// says it in English (the command line's words); the window shows it as its own text.

#include <QString>

#include <string>

namespace tavlik {

// problem, as ParseRemotePortName gave it, in the current language; a problem that
// is not known here stays as it is.
QString RemotePortProblemText(const std::string& problem);

} // namespace tavlik
