// What ogrinfo reads of a GML file, for the GML tests to compare with:
// per feature class, the numbers of each feature's geometry in file order
// (metres, every ring's vertices one after another).
#pragma once

#include "exchange_fixture.h"

#include <QRegularExpression>
#include <QString>

#include <map>
#include <string>
#include <vector>

inline std::map<std::string, std::vector<std::vector<double>>> GmlOutsideFeatures(const std::string &file)
{
    std::map<std::string, std::vector<std::vector<double>>> features;
    const std::string info = RunTool({"ogrinfo", "-ro", "-oo", "WRITE_GFS=NO", "-al", "-q", file});
    static const QRegularExpression head("^OGRFeature\\((\\w+)\\):");
    static const QRegularExpression geometry("^\\s+(POLYGON|LINESTRING|POINT|MULTI\\w+)");
    static const QRegularExpression number("-?[0-9]+(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?");
    std::string current;
    for (const QString &line : QString::fromStdString(info).split('\n')) {
        if (const auto m = head.match(line); m.hasMatch()) {
            current = m.captured(1).toStdString();
            features[current].emplace_back();
        } else if (!current.empty() && geometry.match(line).hasMatch()) {
            auto it = number.globalMatch(line);
            while (it.hasNext())
                features[current].back().push_back(it.next().captured().toDouble());
        }
    }
    return features;
}
