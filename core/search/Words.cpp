// SPDX-License-Identifier: MIT
#include "core/search/Words.h"

#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include "core/platform/UnicodeText.h"

namespace qp::words {

namespace {

// Scripts written without spaces between words: their runs are cut by ICU's dictionaries.
bool IsDictionaryScript(UChar32 c) {
    if (c < 0x0E00) return false;  // Thai is the first of them; most text never gets further
    static constexpr UScriptCode kScripts[] = {USCRIPT_HAN,  USCRIPT_HIRAGANA, USCRIPT_KATAKANA,
                                               USCRIPT_THAI, USCRIPT_LAO,      USCRIPT_KHMER,
                                               USCRIPT_MYANMAR};
    for (UScriptCode s : kScripts)
        if (uscript_hasScript(c, s)) return true;
    return false;
}

// A combining mark and the like belongs to the character before it, whatever run that is in.
bool IsInherited(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_INHERITED;
}

bool IsSeparator(UChar32 c) {
    const std::int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR ||
           type == U_PARAGRAPH_SEPARATOR;
}

bool IsMark(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// What cleaning takes off the end of a text word: ASCII below 'A', and other characters that
// are not letters.
bool IsCleanedOff(UChar32 c) {
    if (c < 0x80) return c < 'A';
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) == 0;
}

bool IsQuoteChar(UChar32 c) {
    return c == '"' || c == '\'';
}

// The ICU objects of one thread: the search runs on the caller's thread, the word index is
// made on the workers, and a break iterator serves one thread at a time.
struct Work {
    icu::UnicodeString token, word, folded;
    std::string out;
    std::unique_ptr<icu::BreakIterator> breaker;
    const icu::Normalizer2* nfc = nullptr;
    Work() {
        UErrorCode status = U_ZERO_ERROR;
        breaker.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) breaker.reset();
        status = U_ZERO_ERROR;
        nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) nfc = nullptr;
    }
};

// ICU makes its shared objects (the normalizer, the break rules, the dictionaries of each
// script) when they are first asked for, behind once-flags of its own. They are all made here,
// once, under a C++ static, before any thread of ours uses them: the index is made on the
// workers while the search matches on its own thread, and the static's guard is what orders
// the making before every later use, for ThreadSanitizer as for the processor.
void PrepareIcu() {
    static const bool ready = [] {
        // The break rules and dictionaries are ICU data, which a program may bring in late.
        text::EnsureUnicodeData();
        UErrorCode status = U_ZERO_ERROR;
        icu::Normalizer2::getNFCInstance(status);
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> breaker(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status) && breaker) {
            // A word of each dictionary script loads its dictionary.
            const icu::UnicodeString sample = icu::UnicodeString::fromUTF8(
                "\u660e\u6708\u5149 \u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca "
                "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22 \u0e9e\u0eb2\u0eaa\u0eb2\u0ea5\u0eb2\u0ea7 "
                "\u1797\u17b6\u179f\u17b6\u1781\u17d2\u1798\u17c2\u179a \u1019\u103c\u1014\u103a\u1019\u102c");
            breaker->setText(sample);
            for (std::int32_t p = breaker->first(); p != icu::BreakIterator::DONE;)
                p = breaker->next();
        }
        icu::UnicodeString folded = icu::UnicodeString::fromUTF8("\u00c4\u00df\u03a3");
        folded.foldCase(U_FOLD_CASE_DEFAULT);
        return true;
    }();
    (void)ready;
}

Work& ThreadWork() {
    PrepareIcu();
    thread_local Work work;
    return work;
}

class Emitter {
public:
    Emitter(Work& w, bool text, WordSink sink, void* context)
        : w_(w), text_(text), sink_(sink), context_(context) {}

    // The piece [b, e) of the token: the quote rule, then its runs.
    bool Piece(std::int32_t b, std::int32_t e) {
        const icu::UnicodeString& t = w_.token;
        if (t.countChar32(b, e - b) > 3 && IsQuoteChar(t.charAt(b))) {
            ++b;
            if (IsQuoteChar(t.charAt(e - 1))) --e;
        }
        std::int32_t i = b;
        while (i < e) {
            const bool dictionary = IsDictionaryScript(t.char32At(i));
            std::int32_t j = i + U16_LENGTH(t.char32At(i));
            while (j < e) {
                const UChar32 c = t.char32At(j);
                if (IsDictionaryScript(c) != dictionary && !IsInherited(c)) break;
                j += U16_LENGTH(c);
            }
            if (dictionary ? Run(i, j) : Word(i, j)) return true;
            i = j;
        }
        return false;
    }

private:
    // A run of a dictionary script: the words ICU's word breaking finds in it.
    bool Run(std::int32_t b, std::int32_t e) {
        if (!w_.breaker) return Word(b, e);
        const icu::UnicodeString run = w_.token.tempSubStringBetween(b, e);
        w_.breaker->setText(run);
        std::int32_t from = w_.breaker->first();
        for (std::int32_t to = w_.breaker->next(); to != icu::BreakIterator::DONE;
             from = to, to = w_.breaker->next()) {
            if (w_.breaker->getRuleStatus() == UBRK_WORD_NONE) continue;  // punctuation
            if (Word(b + from, b + to)) return true;
        }
        return false;
    }

    // One word, [b, e) of the token: cleaned when it is text, folded, passed on.
    bool Word(std::int32_t b, std::int32_t e) {
        const icu::UnicodeString& t = w_.token;
        if (text_) {
            // A combining mark goes with the character it stands on: the accent of a letter
            // stays, the variation selector of a symbol goes with the symbol.
            while (e > b) {
                std::int32_t base = t.moveIndex32(e, -1);
                while (base > b && IsMark(t.char32At(base))) base = t.moveIndex32(base, -1);
                const UChar32 c = t.char32At(base);
                if (IsMark(c) || !IsCleanedOff(c)) break;
                e = base;
            }
        }
        if (e <= b) return false;
        w_.word.setTo(t, b, e - b);
        w_.word.foldCase(U_FOLD_CASE_DEFAULT);
        const icu::UnicodeString* done = &w_.word;
        if (w_.nfc) {
            UErrorCode status = U_ZERO_ERROR;
            if (!w_.nfc->isNormalized(w_.word, status) && U_SUCCESS(status)) {
                w_.folded.remove();
                w_.nfc->normalize(w_.word, w_.folded, status);
                if (U_SUCCESS(status)) done = &w_.folded;
            }
        }
        w_.out.clear();
        done->toUTF8String(w_.out);
        return sink_(context_, w_.out.data(), w_.out.data() + w_.out.size());
    }

    Work& w_;
    bool text_;
    WordSink sink_;
    void* context_;
};

}  // namespace

Encoding CookieEncoding(const char* cookie, const char* end) {
    const char* s = cookie;
    const char* textEnd = end;
    while (s < end) {
        const auto* nl = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        if (!nl) break;
        if (IsDelimiterLine(s, LineEnd(s, nl))) {
            textEnd = s;
            break;
        }
        s = nl + 1;
    }
    return text::IsUtf8Text({cookie, static_cast<std::size_t>(textEnd - cookie)})
               ? Encoding::Utf8
               : Encoding::Windows1252;
}

bool NonAsciiWords(const char* b, const char* e, Encoding encoding, bool text, WordSink sink,
                   void* context) {
    Work& w = ThreadWork();
    const auto n = static_cast<std::size_t>(e - b);
    if (encoding == Encoding::Utf8) {
        w.token = icu::UnicodeString::fromUTF8(icu::StringPiece(b, static_cast<std::int32_t>(n)));
    } else {
        w.token.remove();
        for (const char* p = b; p < e; ++p)
            w.token.append(static_cast<UChar32>(text::FromWindows1252(static_cast<unsigned char>(*p))));
    }
    Emitter emit(w, text, sink, context);
    // The token as pieces between Unicode's other separators.
    const std::int32_t length = w.token.length();
    std::int32_t piece = 0;
    for (std::int32_t i = 0; i < length;) {
        const UChar32 c = w.token.char32At(i);
        const std::int32_t next = i + U16_LENGTH(c);
        if (IsSeparator(c)) {
            if (i > piece && emit.Piece(piece, i)) return true;
            piece = next;
        }
        i = next;
    }
    return length > piece && emit.Piece(piece, length);
}

std::vector<std::string> QueryWords(std::string_view query, std::size_t maxWords) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < query.size() && out.size() < maxWords) {
        while (i < query.size() && query[i] == ' ') ++i;
        std::size_t j = i;
        while (j < query.size() && query[j] != ' ') ++j;
        if (j > i) {
            const char* b = query.data() + i;
            const char* e = query.data() + j;
            const std::string_view token(b, j - i);
            if (text::IsAscii(token)) {
                StripQuotes(b, e);
                std::string w(b, e);
                for (char& ch : w) ch = static_cast<char>(kLower[static_cast<unsigned char>(ch)]);
                out.push_back(std::move(w));
            } else if (!text::IsValidUtf8(token)) {
                out.emplace_back();
            } else {
                struct Sink {
                    std::vector<std::string>* out;
                    std::size_t max;
                } sink{&out, maxWords};
                NonAsciiWords(
                    b, e, Encoding::Utf8, false,
                    [](void* c, const char* wb, const char* we) {
                        auto* s = static_cast<Sink*>(c);
                        s->out->emplace_back(wb, we);
                        return s->out->size() >= s->max;
                    },
                    &sink);
            }
        }
        i = j;
    }
    return out;
}

bool CanBeTextWord(std::string_view word) {
    if (word.empty()) return false;
    const auto last = static_cast<unsigned char>(word.back());
    return last >= 0x80 || last >= 'A';
}

}  // namespace qp::words
