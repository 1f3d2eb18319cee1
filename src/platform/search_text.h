#pragma once

#include <QString>

// The form in which library names and typed queries are compared: full-width letters and digits
// as ASCII (NFKC), case folded, traditional characters as simplified (OpenCC), and without
// spaces, brackets or punctuation. A line break is kept: it separates the fields of one song so
// that no match runs from one field into the next. Thread-safe.
namespace SearchText {

QString normalized(const QString &text);
// Traditional characters as simplified; the text unchanged when OpenCC's data is missing.
QString toSimplified(const QString &text);

} // namespace SearchText
