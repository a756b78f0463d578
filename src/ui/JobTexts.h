#pragma once
// The Russian texts that the jobs, the file loaders and the link write know nothing of
// Qt; the window shows them in its language here. Each is a piece of a text (a whole
// question, or the words around a number), listed once with QT_TRANSLATE_NOOP in the
// catalogue's context "JobTexts".

#include <span>
#include <string>

namespace tavlik {

// Every piece, in the order they are replaced: longer ones first, so that a piece that
// lies inside another never takes its place.
std::span<const char* const> JobTextPieces();

// text with each piece in the current language; unchanged in Russian.
std::string TranslatedJobText(const std::string& text);

} // namespace tavlik
