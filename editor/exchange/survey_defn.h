// Survey templates: the data-capture forms of the hand-held surveyor, read
// from small text files of sections ("[Survey]", "[Format]", "[Table]",
// "[Topic]", each ending "[End]"). The editor reads templates and never
// writes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TSurveyLineReader;

// The base of every template item.
class TSurveyItem {
public:
    TSurveyItem() = default;
    virtual ~TSurveyItem() = default;
    TSurveyItem(const TSurveyItem &) = delete;
    TSurveyItem &operator=(const TSurveyItem &) = delete;

    // Reads the item's section up to its "[End]" line or the end of the
    // file; false (with the reader's error set) on a value that is not a
    // whole number.
    virtual bool Read(TSurveyLineReader &reader) = 0;

    std::string Title = "Untitled";
};

// The "[Survey]" section: the capture kind (1 line, 2 point, 8 area), the
// symbol and the line style.
class TSurveyProperties : public TSurveyItem {
public:
    bool Read(TSurveyLineReader &reader) override;

    int Capture = 2;
    int Symbol = 260;
    int LineStyle = 17;
};

// A "[Format]" section: its title and every other line, as read.
class TSurveyFormat : public TSurveyItem {
public:
    bool Read(TSurveyLineReader &reader) override;

    std::vector<std::string> Lines;
};

// One pick list of a table: its title and its items.
struct TSurveyTableCategory {
    std::string Title = "Untitled";
    std::vector<std::string> Items;
};

// A "[Table]" section: one pick list, in categories.
class TSurveyTable : public TSurveyItem {
public:
    TSurveyTable();
    bool Read(TSurveyLineReader &reader) override;

    std::vector<TSurveyTableCategory> Categories;
    bool AddNew = false;
};

// A "[Topic]" section: one attribute of the capture form.
class TSurveyTopic : public TSurveyItem {
public:
    bool Read(TSurveyLineReader &reader) override;

    int VarType = 1;
    bool Visible = true;
    bool ReadOnly = false;
    bool Mandatory = false;
    bool Remember = false;
    bool Annotation = false;
    bool MarkIfTrue = false;
    std::string Default;
    std::string MinValue;
    std::string MaxValue;
    bool Autoset = false;
    int Start = -1;
    std::string Prefix;
    std::string LookUp;
    bool Checklist = false;
    std::string DependsOn;
    int Width = 0;
    int Lines = 1;
};

// One template: its items in file order, item 0 always the properties.
class TSurveyDefn {
public:
    TSurveyDefn();

    // Frees every item and starts again with new properties.
    void Clear();

    const std::string &Title() const { return Properties().Title; }
    int Capture() const { return Properties().Capture; }
    int Symbol() const { return Properties().Symbol; }
    int LineStyle() const { return Properties().LineStyle; }

    TSurveyFormat *AddFormat();
    TSurveyTable *AddTable();
    TSurveyTopic *AddTopic();

    int Count() const { return int(items_.size()); }
    TSurveyItem *Item(int i) const { return items_[size_t(i)].get(); }
    const TSurveyProperties &Properties() const;
    // The items of one kind, in file order.
    template <class T>
    std::vector<T *> ItemsOf() const
    {
        std::vector<T *> found;
        for (const auto &item : items_)
            if (auto *t = dynamic_cast<T *>(item.get()))
                found.push_back(t);
        return found;
    }

    // Reads a template. False when the file cannot be read, holds no line
    // beginning "[Survey]", or holds a whole-number value that is not one
    // (LastError() then names the file and the line); the template is then
    // left cleared.
    bool LoadFromFile(const std::string &fileName);
    const std::string &LastError() const { return lastError_; }

    // True when the file reads and one of its trimmed lines begins with the
    // prefix.
    static bool HasLine(const std::string &fileName, const std::string &prefix);
    // The title of a template file: the text after "=" of its first line
    // beginning "Title=" (at most 99 characters); empty when the file holds
    // no "[Survey]" line or no title.
    static void ReadTitle(const std::string &fileName, std::string &title);

private:
    std::vector<std::unique_ptr<TSurveyItem>> items_;
    std::string lastError_;
};

// A list of templates, owned.
class TSurveyDefns {
public:
    TSurveyDefn *Add();
    int Count() const { return int(defns_.size()); }
    TSurveyDefn *Item(int i) const { return defns_[size_t(i)].get(); }
    const std::string &FileName(int i) const { return files_[size_t(i)]; }
    void Clear();

    // Adds every template of the folder: its "*.txt" files in any case, in
    // name order. Files that do not load as templates are skipped, each
    // traced with its reason. Returns the number added.
    int LoadFolder(const std::string &folder);

private:
    std::vector<std::unique_ptr<TSurveyDefn>> defns_;
    std::vector<std::string> files_;
};

// The lines of a template file, trimmed, read one by one by the items.
class TSurveyLineReader {
public:
    explicit TSurveyLineReader(std::vector<std::string> lines, std::string fileName);

    // The next trimmed line; false at the end of the file.
    bool Next(std::string &line);
    // The 1-based number of the line last read.
    int LineNumber() const { return int(next_); }

    // A whole-number value; false, with the error set, when it is not one or
    // does not fit 32 bits.
    bool Integer(const std::string &value, int &result);
    const std::string &Error() const { return error_; }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::string fileName_;
    std::string error_;
};

// The text after the first "=" of a line, at most 99 characters.
std::string SurveyValue(const std::string &line);
