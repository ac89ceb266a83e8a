// The data sheets of a host as topics of the presentation wizard. A host
// that keeps data sheets names its document template of them in the map
// window's record; the wizard offers the first view of every open document
// of a template whose document name is "Sheet". Without a template no
// data-sheet topics are offered.
#pragma once

#include "engine/presentation/spreadsheet_link.h"
#include "platform/types.h"

#include <string>
#include <vector>

class PresSheetTemplate {
public:
    struct Document {
        std::string title;
        std::string path;
        HWND firstView = 0;
    };
    virtual ~PresSheetTemplate() = default;
    // The template's document name string.
    virtual std::string DocumentName() const = 0;
    virtual std::vector<Document> OpenDocuments() const = 0;
};

// The name a template of data sheets carries.
inline constexpr char kSheetDocumentName[] = "Sheet";

// Names the host's template in the map window's record (null: none). The
// template stays the host's and must outlive the naming.
void PresSetSheetTemplate(HWND window, PresSheetTemplate *sheets);
PresSheetTemplate *PresSheetTemplateOf(HWND window);

// Adds a topic for each open data sheet of the window's template whose
// view is a registered sheet window (PresSheetWindowRegister); the number
// added.
int32_t ReadSheetTopics(HWND window, PresTopicList *list);
