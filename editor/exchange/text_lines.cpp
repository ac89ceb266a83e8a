/*
 * Reads the file as raw bytes and cuts it into lines without converting any text.
 */
#include "editor/exchange/text_lines.h"

#include <QFile>
#include <QString>

bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines)
{
    lines.clear();
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const std::string all(bytes.constData(), size_t(bytes.size()));
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find_first_of("\r\n", start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        // Steps over CR LF as one end, so it makes no empty line between. "a\n" gives one line,
        // "a\n\nb" gives three.
        start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return true;
}
