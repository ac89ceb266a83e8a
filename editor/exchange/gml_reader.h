// Ordnance Survey MasterMap and VectorMap GML, read in one streaming pass
// of the byte tokenizer over the mapped file (Qt's XML reader takes a
// document in another encoding). The files run to hundreds of megabytes:
// the reader keeps only the features (lines, areas, points, symbols, texts)
// with their feature code, descriptive groups and terms and coordinates in
// centimetres of the British National Grid, knows the elements it acts on
// by namespace and local name, and converts their contents from views of
// the reader's buffers into buffers it reuses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TOSCoord {
    int32_t x = 0;
    int32_t y = 0;
};

// A box, empty while its minimum lies above its maximum.
struct TOSBox {
    int32_t MinX = INT32_MAX;
    int32_t MinY = INT32_MAX;
    int32_t MaxX = INT32_MIN;
    int32_t MaxY = INT32_MIN;
    bool Empty() const { return MinX > MaxX || MinY > MaxY; }
    void Extend(int32_t x, int32_t y)
    {
        MinX = x < MinX ? x : MinX;
        MinY = y < MinY ? y : MinY;
        MaxX = x > MaxX ? x : MaxX;
        MaxY = y > MaxY ? y : MaxY;
    }
    void Extend(const TOSBox &other);
    // Overlapping or touching.
    bool Meets(const TOSBox &other) const;
};

// One line or one ring.
struct TOSCoords {
    std::vector<TOSCoord> Points;
    TOSBox Box;
    void Add(int32_t x, int32_t y)
    {
        Points.push_back({x, y});
        Box.Extend(x, y);
    }
};

// A line or outer ring first, inner rings after it.
struct TOSCoordSet {
    std::vector<TOSCoords> Lists;
    TOSBox Box;
    void Add(TOSCoords list)
    {
        Box.Extend(list.Box);
        Lists.push_back(std::move(list));
    }
};

// The feature classes.
enum class TOSKind : uint8_t { Line, Boundary, Area, Point, Symbol, Text };

struct TOSFeature {
    TOSKind Kind = TOSKind::Line;
    uint64_t Id = 0;
    int32_t FeatureCode = 0;
    // Up to four descriptive group and term numbers, one a byte, the first
    // in the low byte.
    uint32_t Groups = 0;
    uint32_t Terms = 0;
    TOSCoordSet Coords;
    // Texts only.
    std::string Text;
    float Height = 0;
    int32_t AnchorPosition = 0;
    // Texts and symbols: tenths of a degree.
    int32_t Orientation = 0;

    bool IsLine() const { return Kind == TOSKind::Line || Kind == TOSKind::Boundary; }
    // The text with its entities replaced: "&apos;" by "'", "&amp;" by
    // "and", the other predefined ones and character references by their
    // characters, anything else from "&" to ";" by nothing.
    static std::string DecodeEntities(const std::string &text);
};

using TOSFeatures = std::vector<TOSFeature>;

// Packs a descriptive group or term number into the lowest byte that is
// still zero; four numbers held keep the value as it is.
uint32_t PackNumber(uint32_t packed, uint32_t number);

// How a gml:coordinates list writes its numbers (its decimal, cs and ts
// attributes): the decimal point, the separator of a tuple's numbers and
// the separator of tuples. A blank separator stands for any run of white
// space.
struct TOSTupleFormat {
    char16_t Decimal = u'.';
    char16_t Cs = u',';
    char16_t Ts = u' ';
};

// The contents the reader converts: coordinate lists into centimetres
// (the first two decimals count, further ones are dropped), descriptive
// group and term texts into their numbers.
class TOSGMLParser {
public:
    // A gml:coordinates list: tuples of two or three numbers (a height is
    // read and left aside). False, with error saying where, for a damaged
    // list or a number beyond the map's range.
    static bool ParseCoordinates(std::u16string_view text, const TOSTupleFormat &format, TOSCoords &coords,
                                 std::string &error);
    static bool ParseCoordinates(std::string_view utf8, const TOSTupleFormat &format, TOSCoords &coords,
                                 std::string &error);
    // A gml:posList or gml:pos: numbers separated by white space,
    // `dimension` of them to a position (2 or 3).
    static bool ParsePositions(std::u16string_view text, int dimension, TOSCoords &coords,
                               std::string &error);
    static bool ParsePositions(std::string_view utf8, int dimension, TOSCoords &coords, std::string &error);

    // Descriptive group (1-119, 120 unknown) and term (1-209, 210 unknown)
    // numbers of a content text.
    static int GroupNumber(std::string_view text);
    static int TermNumber(std::string_view text);
    static constexpr int kUnknownGroup = 120;
    static constexpr int kUnknownTerm = 210;
};

class QXmlStreamReader;

// A MasterMap file (or, with vectorMap, a VectorMap file).
class TOSGMLFile {
public:
    explicit TOSGMLFile(std::string fileName = {}, bool vectorMap = false)
        : FileName(std::move(fileName)), vectorMap_(vectorMap)
    {
    }
    virtual ~TOSGMLFile() = default;

    bool VectorMap() const { return vectorMap_; }
    // True when the file's first 2,048 bytes hold the product's mark tag:
    // "osgb:queryTime" (MasterMap) or "osgb:tileExtent" (VectorMap).
    bool IsMine() const;
    static bool IsMineText(std::string_view head, bool vectorMap);
    // What the user is told of a file that neither product takes: "Not a
    // recognised GML file", then the system's reason when it cannot be
    // read, else what the import reads (the products' feature collections,
    // their namespace and mark elements).
    static std::string NotRecognisedText(const std::string &fileName);
    // Clears the features and reads the file. False, with no features and
    // Error saying why, for a file that is not the product's, cannot be
    // read, is not well-formed XML, holds a damaged number, or ends before
    // its collection's end tag.
    bool Read();
    bool ReadMemory(std::string_view data);

    std::string FileName;
    TOSFeatures Features;
    // Why the read failed, in Windows-1252 as the editor's messages are;
    // it may quote the file's own text.
    std::string Error;
    // Descriptive group and term texts that no table slot knows, each once.
    std::vector<std::string> UnknownGroups;
    std::vector<std::string> UnknownTerms;
    std::function<void(const std::string &)> OnStatus;
    std::function<void(int percent)> OnProgress;
    // When set, each completed feature goes here instead of into Features
    // (a reader that keeps nothing, for counting).
    std::function<void(TOSFeature &)> OnFeature;
    // Start and end tags met by the last read.
    int64_t TagCount = 0;
    // Reads every document through Qt's XML reader, as the byte tokenizer
    // leaves it those in other encodings: for comparing the two.
    bool QtReader = false;

private:
    // Reads the document through the byte tokenizer; size is the file's
    // size for progress (0: none), mapped says the bytes are a mapped file.
    // handedOver, with false returned and nothing read, when the tokenizer
    // leaves the document to Qt's reader (another encoding, a DOCTYPE).
    bool Scan(std::string_view data, int64_t size, bool mapped, bool &handedOver);
    // Reads the document through Qt's reader.
    bool Scan(QXmlStreamReader &xml, int64_t size);
    void Status(const std::string &text)
    {
        if (OnStatus)
            OnStatus(text);
    }

    bool vectorMap_;
};

class TOSVMapFile : public TOSGMLFile {
public:
    explicit TOSVMapFile(std::string fileName = {}) : TOSGMLFile(std::move(fileName), true) {}
};
