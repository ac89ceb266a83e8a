/*
 * Cuts one line of text into tokens by walking a position through it. SetText stores the trimmed
 * line and resets the state, then each Next collects one token, trims it and tries it as a number.
 * Choose the separator before the first Next, which appends it to the text.
 */
#include "editor/shell/support/parser.h"

#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"

void TParser::SetText(const std::string &text)
{
    text_ = TrimControls(text);
    position_ = 0;
    token_.clear();
    value_ = 0;
    isNumber_ = false;
}

std::vector<std::string> TParser::Tokens(const std::string &text, char separator)
{
    TParser parser;
    parser.SetSeparator(separator);
    parser.SetText(text);
    std::vector<std::string> tokens;
    while (parser.Next())
        tokens.push_back(parser.Token());
    return tokens;
}

bool TParser::Next()
{
    // The added separator closes the last field like the others: "a,b" becomes "a,b,", giving "a",
    // "b", then false. An empty text gives one empty token before false.
    if (position_ == 0) {
        text_ += separator_;
        position_ = 1;
    }
    const size_t length = text_.size();
    if (position_ > length)
        return false;
    // Work with 0-based indexes below.
    size_t i = position_ - 1;
    // Skipping blanks first lets runs of them act as one separator and finds a quote that follows
    // blanks.
    while (i < length && text_[i] == ' ')
        ++i;
    std::string collected;
    if (honourQuotes_ && i < length && text_[i] == '"') {
        const size_t close = text_.find('"', i + 1);
        if (close == std::string::npos) {
            // An unterminated quote takes the rest of the text, without the
            // separator that closes every text here: it is not in the data.
            collected = text_.substr(i + 1, length - 1 - (i + 1));
            i = length;
        } else {
            collected = text_.substr(i + 1, close - i - 1);
            const size_t separator = text_.find(separator_, close + 1);
            i = separator == std::string::npos ? length : separator + 1;
        }
    } else {
        const size_t separator = text_.find(separator_, i);
        const size_t stop = separator == std::string::npos ? length : separator;
        collected = text_.substr(i, stop - i);
        i = stop + 1;
    }
    token_ = TrimControls(collected);
    isNumber_ = ParseDecimal(token_, value_);
    position_ = i + 1;
    return true;
}
