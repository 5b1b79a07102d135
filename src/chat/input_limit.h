#pragma once
// The input boxes hold at most so many characters: what goes beyond is cut at the end.
#include <QTextEdit>

void LimitInputLength(QTextEdit& box, int maxChars);
