// A small XML document held as a tree of elements: a name, attributes,
// text values and child elements. Files are read and written through Qt's
// XML stream classes, so entities, character references, CDATA, comments
// and encodings are handled as XML readers expect; text in the tree is
// Windows-1252 (the editor's strings) and files are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QXmlStreamWriter;

class TXMLElement {
public:
    explicit TXMLElement(std::string name = {}) : Name(std::move(name)) {}
    virtual ~TXMLElement() = default;
    TXMLElement(const TXMLElement &) = delete;
    TXMLElement &operator=(const TXMLElement &) = delete;

    // Appends a new element as the last child and gives it.
    TXMLElement *AddChild(const std::string &name);
    // AddChild, with the text as the child's one value.
    TXMLElement *AddChildValue(const std::string &name, const std::string &text);
    void AddValue(const std::string &text) { Values.push_back(text); }
    // Appends an attribute, or gives an existing one its value.
    void AddAttribute(const std::string &name, const std::string &value);
    // Sets an attribute that is already there; false, and no change, when
    // there is none of that name.
    bool SetAttribute(const std::string &name, const std::string &value);
    // The attribute's value; empty when there is none.
    std::string Attribute(const std::string &name) const;

    int Count() const { return int(children_.size()); }
    TXMLElement *Child(int i) const { return i >= 0 && i < Count() ? children_[size_t(i)].get() : nullptr; }
    // One iteration at a time per element: First starts it, Next gives the
    // following child, null past the last.
    TXMLElement *First()
    {
        cursor_ = -1;
        return Next();
    }
    TXMLElement *Next() { return Child(++cursor_); }

    // The element and its subtree: no children and no values as one empty
    // element; one value and no children on one line; otherwise the start
    // tag, the children, each value on its own line, the end tag.
    virtual void Write(QXmlStreamWriter &writer) const;

    std::string Name;
    // "name=value", in the order added.
    std::vector<std::string> Attributes;
    std::vector<std::string> Values;

private:
    friend class TXMLRoot;
    std::vector<std::unique_ptr<TXMLElement>> children_;
    int cursor_ = -1;
};

class TXMLRoot : public TXMLElement {
public:
    // Deeper nesting than this is taken as a damaged file.
    static constexpr int kMaxDepth = 256;

    using TXMLElement::TXMLElement;

    // Writes the declaration and the tree, replacing an existing file; false
    // (and Error) when the file cannot be written.
    bool SaveToFile(const std::string &fileName) const;
    // The document as UTF-8 text, as SaveToFile writes it.
    std::string ToText() const;
    // Reads a file into the tree: the root takes the document element's name
    // and attributes, and its children and values are appended after those
    // the root holds. The declaration is optional and a UTF-8 byte-order
    // mark may open the file. A file that cannot be read, is not
    // well-formed or holds a name (of an element, an attribute, a namespace
    // prefix or a namespace) that single-byte text cannot keep is refused
    // whole: false, Error says why and the tree is as it was.
    bool LoadFromFile(const std::string &fileName);
    bool LoadFromText(const std::string &utf8);

    // Every element of the tree, depth first, the root first, each element
    // before its children.
    std::vector<TXMLElement *> Tags();

    // The declaration of the last file read ("<?xml ...?>"), empty when it
    // had none.
    std::string Declaration;
    mutable std::string Error;
};
