// SPDX-License-Identifier: MIT
#include "gui/controls/Mnemonics.h"

namespace qp {

QString UnderlinedLetters(const QString& caption) {
    QString letters;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        ++i;  // the character after it is shown, underlined unless it is '&' itself
        if (caption[i] != QLatin1Char('&')) letters += caption[i];
    }
    return letters;
}

}  // namespace qp
