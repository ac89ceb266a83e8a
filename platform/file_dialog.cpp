/*
 * Gets a path from the installed hook or, when there is none, from the presenter, then completes
 * the name and checks it against the request's flags. Both callbacks sit in function-local statics
 * and are read afresh at each dialog, so one installed later takes effect from the next call. The
 * dialog functions change flags on their own copy of the request, never the caller's. In the
 * single-file forms a cancelled dialog, an empty answer and a failed check all come back as the
 * same empty result.
 */
#include "platform/file_dialog.h"

#include "platform/hook_slot.h"

#include <filesystem>

namespace {

HookSlot<FileDialogHook> &currentHook()
{
    static HookSlot<FileDialogHook> hook;
    return hook;
}

HookSlot<FileDialogPresenter> &currentPresenter()
{
    static HookSlot<FileDialogPresenter> presenter;
    return presenter;
}

// The path a person chose, when a presenter can ask one.
std::optional<std::string> presented(const FileDialogRequest &request, const std::string &defaultExtension)
{
    const FileDialogPresenter presenter = currentPresenter().Get();
    return presenter ? presenter(request, defaultExtension) : std::nullopt;
}

} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook) { return currentHook().Exchange(std::move(hook)); }

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter)
{
    return currentPresenter().Exchange(std::move(presenter));
}

// Cuts the text at every bar, then pairs the parts two by two: "Maps|*.map|All" gives the parts
// Maps, *.map and All, and only (Maps, *.map) comes out, since All has no partner. A pair with an
// empty half is dropped too, so closing bars do no harm and an empty filter gives no pairs.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string &filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        const size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty() && !parts[i + 1].empty())
            out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

namespace {

// A hook's answer is final: when it cancels, the presenter is not asked in its place. The hook is
// not told the default extension, so the callers add it afterwards.
std::optional<std::string> showDialog(const FileDialogRequest &request, const std::string &defaultExtension)
{
    const FileDialogHook hook = currentHook().Get();
    std::optional<std::string> chosen;
    if (hook)
        chosen = hook(request);
    else
        chosen = presented(request, defaultExtension);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

// Whether the path exists as the flags ask.
bool existsAsAsked(const std::filesystem::path &path, DWORD flags)
{
    // The error code overloads keep a file system error from throwing; such a path counts as
    // missing.
    std::error_code ec;
    if ((flags & OFN_FILEMUSTEXIST) && !std::filesystem::is_regular_file(path, ec))
        return false;
    // A bare name such as "plan.map" has no parent path and passes, as it lies in the current
    // folder.
    return !(flags & OFN_PATHMUSTEXIST) || !path.has_parent_path() ||
           std::filesystem::is_directory(path.parent_path(), ec);
}

} // namespace

std::optional<std::string> ShowOpenFileDialog(const FileDialogRequest &request,
                                              const std::string &defaultExtension)
{
    FileDialogRequest open = request;
    open.flags &= ~OFN_SAVE_FORM;
    std::optional<std::string> chosen = showDialog(open, defaultExtension);
    if (!chosen)
        return std::nullopt;
    // The existence checks judge the completed name.
    std::error_code ec;
    // With the default extension "map", a chosen "plan" stays as it is when a regular file of that
    // name exists and otherwise becomes "plan.map".
    if (!defaultExtension.empty() && !std::filesystem::path(*chosen).has_extension() &&
        !std::filesystem::is_regular_file(*chosen, ec))
        *chosen += "." + defaultExtension;
    if (!existsAsAsked(*chosen, open.flags))
        return std::nullopt;
    return chosen;
}

std::vector<std::string> ShowOpenFilesDialog(const FileDialogRequest &request)
{
    FileDialogRequest open = request;
    open.flags = (open.flags & ~OFN_SAVE_FORM) | OFN_ALLOWMULTISELECT;
    // Each path is checked on its own below.
    const DWORD mustExist = open.flags & OFN_FILEMUSTEXIST;
    // Read into mustExist first, because clearing it here hides the wish from the hook and the
    // presenter; one missing file then costs only its own entry.
    open.flags &= ~OFN_FILEMUSTEXIST;
    std::optional<std::string> chosen;
    {
        const FileDialogHook hook = currentHook().Get();
        if (hook)
            chosen = hook(open);
        else
            chosen = presented(open, {});
    }
    std::vector<std::string> paths;
    if (!chosen)
        return paths;
    size_t start = 0;
    while (start <= chosen->size()) {
        const size_t end = chosen->find('\n', start);
        std::string path = chosen->substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Lines may end in CR LF; a CR left on would make the existence check miss the file.
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        std::error_code ec;
        if (!path.empty() && (!mustExist || std::filesystem::is_regular_file(path, ec)))
            paths.push_back(path);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return paths;
}

std::optional<std::string> ShowSaveFileDialog(FileDialogRequest request, const std::string &defaultExtension)
{
    // A save may name a new file, so the file itself need not exist; only the folder check can
    // still apply.
    request.flags = (request.flags | OFN_SAVE_FORM) & ~OFN_FILEMUSTEXIST;
    std::optional<std::string> chosen = showDialog(request, defaultExtension);
    if (!chosen)
        return std::nullopt;
    const std::filesystem::path path(*chosen);
    // Unlike the open form, the extension is added even when a file with the bare name exists.
    if (!defaultExtension.empty() && !path.has_extension())
        *chosen += "." + defaultExtension;
    if (!existsAsAsked(*chosen, request.flags))
        return std::nullopt;
    return chosen;
}
