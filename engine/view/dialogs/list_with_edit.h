// A list with an edit field above it, the list always open: a click in the
// list chooses an entry, a double click also confirms it, which a drop-down
// list cannot offer (its first click closes it). The edit field shows the
// chosen entry; typing an entry's text there chooses it.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;

class ListWithEdit : public QWidget {
public:
    explicit ListWithEdit(QWidget *parent = nullptr);

    void clear();
    void addItem(const QString &text);
    int count() const;
    // The chosen entry: -1 (and an empty text) when none is.
    int currentIndex() const;
    QString currentText() const;
    // Chooses an entry (-1: none) without telling onChosen.
    void setCurrentIndex(int index);

    QListWidget *List() const { return list_; }
    QLineEdit *Edit() const { return edit_; }

    // The user chose the entry (a click, the keys, or its text typed).
    std::function<void(int index)> onChosen;
    // The user double-clicked an entry, after choosing it.
    std::function<void(int index)> onDoubleClicked;

private:
    QLineEdit *edit_;
    QListWidget *list_;
    bool setting_ = false;
};
