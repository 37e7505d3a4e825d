// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The program's texts in the user's language, through GNU gettext's catalogues (domain
// "quiplark"). The English text is the message id: without a catalogue for the user's
// language, or before InitTranslations, every call hands back its English text unchanged.
//
// Marking a text: Tr("Stop") where it is shown; TrNoop("Stop") in a table that is translated
// later with Tr(entry); TrN(one, many, n) where a number is shown (each language's own plural
// rule picks the form); TrC("menu", "&Open") where the same English text needs two
// translations. TrF is Tr for a printf format: a translation whose conversions differ from the
// English ones (a damaged catalogue) is not used, so a format never reads an argument it was
// not given. The extraction (po/update.sh) knows these names.

namespace qp {

inline constexpr char kTextDomain[] = "quiplark";

const char* Tr(const char* msgid);
const char* TrC(const char* context, const char* msgid);
const char* TrN(const char* singular, const char* plural, unsigned long n);
const char* TrF(const char* format);
const char* TrNF(const char* singular, const char* plural, unsigned long n);
constexpr const char* TrNoop(const char* msgid) { return msgid; }

namespace i18n {

// The languages the user asked for, most wanted first, as gettext takes them: $LANGUAGE's
// list when the locale is not C, else the locale's name ($LC_ALL, $LC_MESSAGES, $LANG, the
// first one set). Each entry without its codeset and modifier ("de_DE.UTF-8@euro" -> "de_DE"),
// followed by its bare language ("de") when it names a territory. Empty under the C locale.
std::vector<std::string> UiLanguages();

// The folder of the catalogues: locale/ beside the running program file when it is there (a
// portable install, the build tree), else <prefix>/share/locale of a system install.
std::string LocaleFolder();

// Sets LC_MESSAGES from the environment and binds the catalogues in `localeFolder` (default:
// LocaleFolder()). When the environment names a locale this system has not generated, the
// messages still follow the language it names. Safe to call more than once.
void InitTranslations(const std::string& localeFolder = {});

// Whether `bytes` is a GNU message catalogue whose tables, texts and hash table all lie inside
// it, so that gettext can read it without reading past its end.
bool IsSoundCatalogue(const std::string& bytes);

// Whether two printf formats take the same arguments: the same conversions, each at the same
// argument position ("%2$s %1$d" takes what "%d %s" takes).
bool SameConversions(const char* a, const char* b);
// Whether `other` reads the first arguments of `format`, each as `format` does, and no more
// (printf ignores the arguments a format does not read).
bool ReadsLeadingConversions(const char* format, const char* other);

}  // namespace i18n
}  // namespace qp
