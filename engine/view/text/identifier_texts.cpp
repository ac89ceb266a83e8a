/*
 * Stores the string before measuring, because the rectangle must enclose the text the object now
 * holds.
 */
#include "engine/view/text/identifier_texts.h"

#include "engine/view/text/text_object.h"

int IdentifierTextSet(OBJectKernel *kernel, HWND window, OBJHANDLE text, const char *string)
{
    if (!TextObjectTextSet(kernel, text, string))
        return 0;
    if (window)
        TextObjectRecalcRect(window, text);
    return 1;
}
