/*
 * Converts the whole text at once and goes through it character by character only when the result
 * holds a "?".
 */
#include "editor/exchange/text_fold.h"

#include "platform/text_codec.h"

std::string FoldToWindows1252(const QString &text)
{
    std::string out = ToWindows1252(text);
    if (out.find('?') == std::string::npos)
        return out;
    // Only the characters that did not convert are folded, one by one.
    std::string folded;
    folded.reserve(out.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString one = text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        std::string single = ToWindows1252(one);
        if (single.find('?') != std::string::npos && !one.contains(u'?')) {
            // Decomposition splits U+0175 into "w" and a combining circumflex, and left(1) keeps
            // the "w". A "?" that stood in the source skips this step.
            const QString base = one.normalized(QString::NormalizationForm_D);
            const std::string first = base.isEmpty() ? std::string("?") : ToWindows1252(base.left(1));
            single = first.empty() ? std::string("?") : first;
        }
        folded += single;
    }
    return folded;
}
