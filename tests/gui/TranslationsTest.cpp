// SPDX-License-Identifier: MIT
// The desktop program in the user's language: Qt's own buttons and dialogs speak it as well as
// the program's texts, and an unknown language leaves everything English.
#include <QtTest>

#include <QDialogButtonBox>
#include <QPushButton>

#include <clocale>
#include <cstdlib>

#include "gui/platform/Translate.h"

namespace qp {

namespace {

void SetLanguage(const char* lang, const char* language) {
    ::setenv("LANG", lang, 1);
    if (language) ::setenv("LANGUAGE", language, 1);
    else ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
}

QString StagedLocale() { return qEnvironmentVariable("QUIPLARK_STAGE") + "/locale"; }

QString CancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        SetLanguage("C", nullptr);
        InstallTranslations(StagedLocale().toStdString());
    }

    void qtsOwnTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German locale") << "de_DE.UTF-8" << "" << "&Abbrechen";
        QTest::newRow("Russian locale") << "ru_RU.UTF-8" << "" << "&Отмена";
        QTest::newRow("French by LANGUAGE") << "C.UTF-8" << "fr" << "&Annuler";
        QTest::newRow("Spanish, Mexico") << "es_MX.UTF-8" << "" << "&Cancelar";
        QTest::newRow("English") << "en_GB.UTF-8" << "" << "&Cancel";
        QTest::newRow("C") << "C" << "de" << "&Cancel";
        QTest::newRow("a language nobody has") << "xq_QQ.UTF-8" << "" << "&Cancel";
        QTest::newRow("the first language Qt knows") << "C.UTF-8" << "xq:ru:de" << "&Отмена";
    }
    void qtsOwnTextsFollowTheLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        SetLanguage(lang.toUtf8().constData(),
                    language.isEmpty() ? nullptr : language.toUtf8().constData());
        InstallTranslations(StagedLocale().toStdString());
        // Qt's button texts carry no '&' of their own here; compare without it.
        QCOMPARE(CancelText().remove('&'), cancel.remove('&'));
    }
};

}  // namespace qp

QTEST_MAIN(qp::TranslationsTest)
#include "TranslationsTest.moc"
