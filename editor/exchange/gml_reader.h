// Ordnance Survey MasterMap and VectorMap GML, read in one streaming pass.
// The files run to hundreds of megabytes, so they are not parsed as XML: a
// scanner walks a byte window, recognises the few tags it needs by a code
// made of the tag's length and a few of its bytes, and collects the
// features (lines, areas, points, symbols, texts) with their feature code,
// descriptive groups and terms, and coordinates in centimetres of the
// British National Grid. Tags and texts that cross a refill of the window
// are carried whole into the next one; every read is bounded by the data.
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

// The scanner over one file.
class TOSGMLParser {
public:
    static constexpr size_t kWindow = 262144;
    // The longest tag and the longest content (text or coordinate list)
    // that is read whole.
    static constexpr size_t kMaxTag = 65536;
    static constexpr size_t kMaxContent = 16 * 1024 * 1024;

    explicit TOSGMLParser(bool vectorMap) : vectorMap_(vectorMap) {}
    ~TOSGMLParser();
    TOSGMLParser(const TOSGMLParser &) = delete;
    TOSGMLParser &operator=(const TOSGMLParser &) = delete;

    bool Open(const std::string &fileName);
    // Reads from memory instead (tests and fuzzing); the data must outlive
    // the parser.
    void OpenMemory(std::string_view data);

    // The code of the next tag, -1 at the end of the data, -2 on an error
    // (Error says which). Comments, CDATA sections, processing instructions
    // and declarations are passed over whole.
    int NextTag();
    // Reads tags until one has the code; false at the end or on an error.
    bool SkipTo(int code);

    // Contents of the last tag, up to the next tag: false on an error.
    bool ReadInteger(int32_t &value);
    bool ReadText(std::string &text);
    bool ReadFloat(float &value);
    bool ReadIdentifier(uint64_t &id);
    bool ReadCoordinates(TOSCoords &coords);
    // The raw content (character data, CDATA sections as their text).
    bool ReadContent(std::string_view &content);

    // The tag codes of both products.
    static int MasterMapCode(const unsigned char *tag, size_t n, size_t available);
    static int VectorMapCode(const unsigned char *tag, size_t n, size_t available);
    // Descriptive group (1-119, 120 unknown) and term (1-209, 210 unknown)
    // numbers of a content text.
    static int GroupNumber(std::string_view text);
    static int TermNumber(std::string_view text);
    static constexpr int kUnknownGroup = 120;
    static constexpr int kUnknownTerm = 210;

    // The last tag, from "<" to ">".
    std::string_view LastTag() const;

    std::string Error;
    // Tags met so far.
    int64_t TagsRead = 0;
    // Windows read so far and in the whole file, for progress.
    int64_t WindowsRead = 0;
    int64_t WindowCount = 1;
    std::function<void(int percent)> OnProgress;

private:
    // Makes at least `need` bytes from `from` (an offset into the buffer)
    // available, moving what is kept to the buffer's front and reading more;
    // `from` is updated. False when the data ends first.
    bool Ensure(size_t &from, size_t need);
    bool Fill();
    // Moves to the end of a construct that ends with the marker.
    bool SkipPast(size_t from, std::string_view marker);

    bool vectorMap_;
    int fd_ = -1;
    std::vector<unsigned char> buf_;
    std::string_view memory_;
    bool fromMemory_ = false;
    const unsigned char *data_ = nullptr;
    size_t end_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
    size_t tagStart_ = 0;
    size_t tagEnd_ = 0;
    std::string scratch_;
};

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
    // Clears the features and reads the file. False, with no features and
    // Error saying why, for a file that is not the product's, cannot be
    // read, is damaged, uses coordinates this reader does not take, or ends
    // before its collection's end tag.
    bool Read();
    bool ReadMemory(std::string_view data);

    std::string FileName;
    TOSFeatures Features;
    std::string Error;
    // Descriptive group and term texts that no table slot knows, each once.
    std::vector<std::string> UnknownGroups;
    std::vector<std::string> UnknownTerms;
    std::function<void(const std::string &)> OnStatus;
    std::function<void(int percent)> OnProgress;
    // When set, each completed feature goes here instead of into Features
    // (a reader that keeps nothing, for counting).
    std::function<void(TOSFeature &)> OnFeature;
    // Tags met by the last read.
    int64_t TagCount = 0;

private:
    bool Scan(TOSGMLParser &parser);
    bool ScanProduct(TOSGMLParser &parser);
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
