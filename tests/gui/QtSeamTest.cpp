// SPDX-License-Identifier: MIT
#include <QtTest>

#include "gui/platform/QtSeam.h"

namespace qp {

class QtSeamTest : public QObject {
    Q_OBJECT
private slots:
    void filtersBecomeQtFilters() {
        QCOMPARE(QtFilterFromPipes("Quiplark Dev File (*.dev)|*.dev|All Files(*.*)|*.*||"),
                 QString("Quiplark Dev File (*.dev);;All Files (*)"));
        QCOMPARE(QtFilterFromPipes("Pictures|*.bmp;*.png||"), QString("Pictures (*.bmp *.png)"));
        QCOMPARE(QtFilterFromPipes(""), QString());
    }

    // Cookie bytes are Windows-1252, except text that is valid UTF-8 with multi-byte
    // sequences; both come back as the same bytes.
    void cookieBytesRoundTrip() {
        const struct {
            std::string bytes;
            QString text;
        } cases[] = {
            {"plain", "plain"},
            {"caf\xe9 \x80 \x93quoted\x94", QString::fromUtf8("café € “quoted”")},
            {"caf\xc3\xa9", QString::fromUtf8("café")},
            {"\xc3", QString::fromUtf8("Ã")},  // a lone lead byte is not UTF-8
            // nor is a surrogate written as UTF-8: read as the search and the signatures read it
            {"a\xed\xa0\x80", QString::fromUtf8("aí\u00a0€")},
        };
        for (const auto& c : cases) QCOMPARE(FromCookieBytes(c.bytes), c.text);
        QCOMPARE(ToCookieBytes(QString::fromUtf8("café € “quoted”")), std::string("caf\xe9 \x80 \x93quoted\x94"));
        QCOMPARE(ToCookieBytes(QString::fromUtf8("日本")), std::string("??"));
    }
};

}  // namespace qp

QTEST_MAIN(qp::QtSeamTest)
#include "QtSeamTest.moc"
