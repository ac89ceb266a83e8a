/*
 * Carries a failure of automation code into the EXCEPINFO record that the caller reads, with new
 * strings that ClearExcepInfo later frees.
 */
#include "platform/automation_exception.h"

void ClearExcepInfo(EXCEPINFO *info)
{
    if (!info)
        return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    *info = EXCEPINFO{};
}

AutomationException::AutomationException(int32_t code, const std::string &text)
    : std::runtime_error(text), code_(code), text_(text)
{
}

// Out of line, so that the type's identity lives in this library alone.
AutomationException::~AutomationException() = default;

void AutomationException::Fill(EXCEPINFO *info, const std::string &source) const
{
    if (!info)
        return;
    // Frees the strings of an earlier use, so the record must come in zeroed or properly filled.
    ClearExcepInfo(info);
    // 1000 goes to wCode; a negative code goes to scode; 0 or 70000 fits neither and becomes
    // E_FAIL.
    if (code_ > 0 && code_ <= 0xFFFF)
        info->wCode = WORD(code_);
    else
        info->scode = code_ < 0 ? code_ : E_FAIL;
    info->bstrSource = source.empty() ? nullptr : BstrFromWindows1252(source);
    info->bstrDescription = BstrFromWindows1252(text_);
}

AutomationException SetNotSupportedError()
{
    return AutomationException(CTL_E_SETNOTSUPPORTED, "Set not supported (read-only property)");
}
