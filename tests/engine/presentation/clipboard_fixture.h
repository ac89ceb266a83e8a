// The clipboard as the presentation tests fill it: text and, when given,
// "Link" data, put there by this process. The clipboard is emptied again
// when the object goes, so that nothing is left for the next test.
#pragma once

#include "platform/clipboard.h"
#include "platform/global_memory.h"

#include <cstring>
#include <string>

class ClipboardContent {
public:
    ~ClipboardContent() { Clear(); }

    static bool Put(const std::string *text, const std::string *link)
    {
        if (!OpenClipboard(0))
            return false;
        EmptyClipboard();
        if (text)
            SetClipboardData(CF_TEXT, block(*text, true));
        if (link)
            SetClipboardData(RegisterClipboardFormatA("Link"), block(*link, false));
        CloseClipboard();
        return true;
    }
    static bool PutText(const std::string &text) { return Put(&text, nullptr); }
    static void Clear()
    {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }

private:
    static HGLOBAL block(const std::string &bytes, bool terminate)
    {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + (terminate ? 1 : 0));
        char *p = static_cast<char *>(GlobalLock(h));
        if (!bytes.empty())
            std::memcpy(p, bytes.data(), bytes.size());
        if (terminate)
            p[bytes.size()] = 0;
        GlobalUnlock(h);
        return h;
    }
};
