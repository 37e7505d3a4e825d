// SPDX-License-Identifier: MIT
#include "gui/platform/Translate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qp {

namespace {

// The Qt translator this program installed, replaced when the language is chosen again.
QTranslator* installed = nullptr;

}  // namespace

void InstallTranslations(const std::string& localeFolder) {
    i18n::InitTranslations(localeFolder);
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const std::string& language : i18n::UiLanguages()) {
        auto* qt = new QTranslator(QCoreApplication::instance());
        // qt_<lang> bundles qtbase and the other modules' texts.
        if (qt->load(QString::fromStdString("qt_" + language), folder) ||
            qt->load(QString::fromStdString("qtbase_" + language), folder)) {
            QCoreApplication::installTranslator(qt);
            installed = qt;
            return;
        }
        delete qt;
    }
}

}  // namespace qp
