// libFuzzer target of the title box template library: any bytes are written
// as "Titles.txt", loaded and every template read into elements. Each
// template starts with its TITLE line, a read stops at a refused line with
// a message naming it, and the library written back loads as the same
// templates.
#include "editor/tools/title_templates.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = (FuzzFolder("titles_fuzz") / "Titles.txt").string();
    PutBytes(path, data, size);
    TTitleLibrary library;
    library.Read(path);
    for (const TTitleLibrary::TTemplate &t : library.Items) {
        check(!t.Lines.empty() && TemplateTitleName(t.Lines.front()) == t.Name);
        const TTitleParse parsed = ParseTemplate(t.Name, t.Lines);
        check(parsed.Error.empty() == (parsed.ErrorLine < 0));
        if (!parsed.Error.empty())
            check(parsed.Error.find("\"" + t.Name + "\", line " + std::to_string(parsed.ErrorLine)) !=
                  std::string::npos);
        for (const TTitleElement &e : parsed.Elements)
            check(e.Line >= 0 && size_t(e.Line) < t.Lines.size());
    }
    TTitleLibrary again;
    again.ReadBytes(library.Bytes());
    check(again.Items.size() == library.Items.size());
    for (size_t i = 0; i < again.Items.size(); ++i)
        check(again.Items[i].Name == library.Items[i].Name);
    return 0;
}

// Seeds: the shipped library and a few damaged ones, written into the
// corpus folder named by TITLES_FUZZ_SEEDS when that is set.
__attribute__((constructor)) static void seeds()
{
    const char *dir = std::getenv("TITLES_FUZZ_SEEDS");
    if (!dir)
        return;
    const char *const texts[] = {
        "Title = A\r\nSize = 1400|600|1|120\r\nLine=0|300|1400|300\r\nFont=Arial|12|1\r\n"
        "Text=Site\x07plan|700|450|4|$000000\r\nLogo=20|320|220|580|C:\\Logos\\badge.bmp\r\n \r\n",
        "; note\r\nTitle = B\r\nSize = 1a|2|1|x\r\nText=x|1|2\r\nFONT=Arial\r\n \r\nTITLE=a\r\n",
        "Title = C\nSize = 2,5|3|0|0\nText=a|1|1|9|blue\n",
    };
    int n = 0;
    for (const char *t : texts) {
        const std::string name = std::string(dir) + "/seed" + std::to_string(n++);
        if (FILE *f = std::fopen(name.c_str(), "wb")) {
            std::fputs(t, f);
            std::fclose(f);
        }
    }
    std::exit(0);
}
