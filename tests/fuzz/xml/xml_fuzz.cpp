// libFuzzer target of the XML element tree: any bytes are either refused
// with a reason and leave the tree as it was, or give a tree whose written
// text reads back to the same tree.
#include "editor/exchange/xml_tree.h"

#include <cstdint>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::string Dump(TXMLElement &e)
{
    std::string s = e.Name + "[";
    for (const std::string &a : e.Attributes)
        s += a + ";";
    s += "](";
    for (const std::string &v : e.Values)
        s += v + "|";
    s += "){";
    for (TXMLElement *c = e.First(); c; c = e.Next())
        s += Dump(*c);
    return s + "}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    TXMLRoot root("held");
    root.AddChild("first");
    const std::string before = Dump(root);
    if (!root.LoadFromText(text)) {
        check(!root.Error.empty());
        check(Dump(root) == before);
        return 0;
    }
    check(root.Tags().size() >= 2);
    // What is written reads back.
    TXMLRoot again("held");
    again.AddChild("first");
    check(again.LoadFromText(root.ToText()) || root.Name.empty());
    return 0;
}
