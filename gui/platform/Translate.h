// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/platform/Translate.h"

// The translated texts as the widgets take them. QTrN picks the plural form for `n`; a "%1"
// in it is filled by the caller's .arg(n), as with every other Qt text.
namespace qp {

inline QString QTr(const char* msgid) { return QString::fromUtf8(Tr(msgid)); }
inline QString QTrC(const char* context, const char* msgid) {
    return QString::fromUtf8(TrC(context, msgid));
}
inline QString QTrN(const char* singular, const char* plural, qint64 n) {
    return QString::fromUtf8(TrN(singular, plural, n < 0 ? 0UL : static_cast<unsigned long>(n)));
}

}  // namespace qp

namespace qp {

// Chooses the language (InitTranslations) and loads Qt's own translations of its dialogs and
// buttons for it, the first language in UiLanguages() Qt has one for. Call once, after the
// application object exists (it sets the locale from the environment first). `localeFolder`
// as for i18n::InitTranslations.
void InstallTranslations(const std::string& localeFolder = {});

}  // namespace qp
