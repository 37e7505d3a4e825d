// SPDX-License-Identifier: MIT
#include "gui/platform/Translate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qp {

void InstallTranslations() {
    i18n::InitTranslations();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const std::string& language : i18n::UiLanguages()) {
        auto* qt = new QTranslator(QCoreApplication::instance());
        // qt_<lang> bundles qtbase and the other modules' texts.
        if (qt->load(QString::fromStdString("qt_" + language), folder) ||
            qt->load(QString::fromStdString("qtbase_" + language), folder)) {
            QCoreApplication::installTranslator(qt);
            return;
        }
        delete qt;
    }
}

}  // namespace qp
