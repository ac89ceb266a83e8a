/*
 * Builds each line and its CR LF in one reused string and hands it over in a single write,
 * counting only lines the file took whole.
 */
#include "editor/shell/support/asc_writer.h"

#include "editor/shell/support/file_progress.h"

#include <system_error>

bool TASCWriter::Open(const std::string &file, bool overwrite)
{
    lines_ = 0;
    ResetProgress(progress_);
    return file_.Open(file, overwrite ? File::Mode::Recreate : File::Mode::CreateNew);
}

bool TASCWriter::WriteLine(const std::string &text)
{
    if (text.empty())
        return false;
    line_.assign(text);
    line_ += "\r\n";
    if (file_.WriteThrough(line_.data(), line_.size()) != line_.size())
        throw std::system_error(file_.Error(), std::generic_category(), "writing a text line");
    ++lines_;
    // The default of -1, like 0, leaves the bar untouched.
    if (expected_ > 0)
        ShowProgress(progress_, lines_, expected_);
    return true;
}
