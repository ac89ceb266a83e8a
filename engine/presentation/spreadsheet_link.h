// The link of presentations to a spreadsheet over the conversation service
// (platform/dde.h): the "Link" clipboard format and the topic read from a
// copied range, the spreadsheet's row and column letters, the conversations
// and advise loops of a presentation's spreadsheet columns, and the advise
// handling that tells the map windows reading from a changed sheet.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "platform/dde.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

// The service the spreadsheet answers under.
inline constexpr char kSpreadsheetService[] = "Excel";

// A topic of the wizard: a data sheet of the host, or what the clipboard
// offers.
struct PresTopic {
    std::string name;        // the sheet's title, the link's application, or "Clipboard"
    std::string detail;      // the sheet's path, or the link's topic
    std::string columnNames; // each name followed by a line feed
    int32_t firstColumn = 0;
    int32_t firstRow = 0; // 0 and 0: whole columns
    int32_t lastRow = 0;
    int32_t idColumn = 0;
    HWND sheet = 0; // a data sheet's window; 0 for the clipboard's topic
};

// The topic list of the wizard's topics page.
struct PresTopicList {
    std::vector<PresTopic> topics;
};

// The conversation service instance of the presentations; 0 until the
// first connection.
DWORD PresDdeInstance();
// Whether the conversation was opened for that descriptor of that store in
// this process (ids read from documents are not trusted).
MAP_EXPORT bool PresConversationServes(HCONV conversation, OBJectKernel *kernel, OBJHANDLE descr);

extern "C" {

int32_t GetDdeId();
uint16_t SetDdeLinkFmt(uint16_t format);
uint16_t GetDdeLinkFmt();
CONVCONTEXT *GetDdeContextAddress();
int32_t IsLinkAvailable();
// Adds the clipboard's topic; 1 when one was added.
int32_t ReadLinkTopic(PresTopicList *list);
int32_t LearnDdeLetters(const char *item, char *rowLetter, char *columnLetter);
int32_t PresDdeConnect(HWND window, OBJHANDLE descr);
MAP_EXPORT void DisconnectPresColumns(OBJectKernel *kernel, OBJHANDLE descr);
HDDEDATA PresDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                         ULONG_PTR data1, ULONG_PTR data2);

} // extern "C"

// The spreadsheet's letters from the registry ("Presentations", "Excel Row"
// and "Excel Col"); R and C when missing.
void PresDdeLetters(char *rowLetter, char *columnLetter);
