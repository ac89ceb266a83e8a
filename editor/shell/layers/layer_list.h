// The list on the "Layers" tab: an owner-drawn, multi-select list of the
// current document's layers, flat, by theme or by scale range, over
// TLayerListModel. Glyph clicks, double clicks that rename in place, drags
// of layers (mouse gestures with a red drop line), the context menu and
// the layer properties dialog.
#pragma once

#include "editor/shell/layers/layer_model.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <map>
#include <vector>

class QLineEdit;
class QMenu;
class TfrmLayerProperties;

enum class TLayerState { Visibility, Selectability };

class TLayerList : public QAbstractScrollArea {
public:
    explicit TLayerList(QWidget *parent = nullptr);
    ~TLayerList() override;

    // Binds the list to a document (null: none) and shows its layers.
    void SetMap(TPMap *map, TLayerView *view);
    TPMap *Map() const { return model_.Map(); }
    TLayerListModel &Model() { return model_; }

    void Rebuild() { model_.Rebuild(); }
    // 1 layers, 2 themes, 3 scale ranges.
    void SetMode(int mode) { model_.SetMode(uint8_t(mode)); }
    int Mode() const { return model_.Mode(); }
    void SetLayers(TLayerState which, bool value)
    {
        model_.SetLayers(which == TLayerState::Visibility ? TLayerFlag::Visible : TLayerFlag::Selectable,
                         value);
    }
    void ResetLayers() { model_.ResetLayers(); }
    bool AddLayer() { return model_.AddLayer(); }

    // The glyphs by number (1000-1006).
    void SetGlyph(int32_t number, const QPixmap &glyph) { glyphs_[number] = glyph; }
    QPixmap Glyph(int32_t number) const;

    // The in-place editor (hidden when idle) and the drop line's y (-1: none).
    QLineEdit *RenameEditor() const { return editor_; }
    int DropLine() const { return dropLine_; }
    TfrmLayerProperties *Properties();
    // Builds the context menu with its states for the current selection.
    QMenu *ContextMenu();

    void BeginRename();
    void EndRename();
    // Drops a rename under way: the editor goes, the name stays.
    void HideRenameEditor();

    // What the last paints put on the screen, by row of the viewport from
    // the top: a row painted whole shows its look; one only partly painted
    // since its look changed is marked so (Partial). Paints counts them.
    struct TPaintedRow {
        TLayerRowLook Look;
        bool Partial = false;
    };
    const std::vector<TPaintedRow> &PaintedRows() const { return painted_; }
    int64_t Paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void PaintRowLook(class QPainter &painter, int row, const QRect &rect, const TLayerRowLook &look);

    TLayerListModel model_;
    std::map<int32_t, QPixmap> glyphs_;
    QLineEdit *editor_ = nullptr;
    QMenu *menu_ = nullptr;
    TfrmLayerProperties *properties_ = nullptr;
    int dropLine_ = -1;
    bool ending_ = false;
    std::vector<TPaintedRow> painted_;
    int64_t paints_ = 0;
};
