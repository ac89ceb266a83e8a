// The symbol picker: the characters 32 to 255 of a face (the first argument,
// "Wingdings" without one) in a grid. A click puts the character on the
// clipboard as rich text ("Rich Text Format", text/rtf on X) naming the
// face in its font table and the code as \'hh, the form a character map
// hands over; the picker stays open so that it keeps owning the clipboard.
// It prints "ready <x> <y>" (the first cell's top-left corner in its
// window; cells are kCell pixels square, kColumns to a row) once its window
// is shown, and "copied <code>" after each copy, for programs that drive
// it.
#include "platform/symbol_font.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

std::string richText(const std::string &face, int code)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", code & 0xFF);
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset2 " + face + ";}}\\f0\\'" + hex + "\\par}";
}

class PickerWindow : public QWidget {
public:
    explicit PickerWindow(std::string face) : face_(std::move(face))
    {
        setWindowTitle(QStringLiteral("Symbol Picker - %1").arg(QString::fromStdString(face_)));
        auto *grid = new QGridLayout(this);
        grid->setSpacing(0);
        QFont font(DrawingFamily(face_));
        font.setPixelSize(20);
        for (int code = 32; code < 256; ++code) {
            auto *cell = new QPushButton(DecodeFontText(face_, std::string(1, char(code))), this);
            cell->setObjectName(QStringLiteral("code_%1").arg(code));
            cell->setFont(font);
            cell->setFixedSize(kCell, kCell);
            connect(cell, &QPushButton::clicked, this, [this, code] { copy(code); });
            grid->addWidget(cell, (code - 32) / kColumns, (code - 32) % kColumns);
        }
    }
    static constexpr int kCell = 32;
    static constexpr int kColumns = 16;

protected:
    void showEvent(QShowEvent *) override
    {
        if (!announced_) {
            announced_ = true;
            // Once the window is mapped and painted. In the window, not on
            // the screen: the window manager may still move the window.
            QTimer::singleShot(0, this, [this] {
                const QPoint corner =
                    findChild<QPushButton *>(QStringLiteral("code_32"))->mapTo(this, QPoint(0, 0));
                std::printf("ready %d %d\n", corner.x(), corner.y());
                std::fflush(stdout);
            });
        }
    }

private:
    void copy(int code)
    {
        const std::string rtf = richText(face_, code);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), qsizetype(rtf.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        std::printf("copied %d\n", code);
        std::fflush(stdout);
    }

    std::string face_;
    bool announced_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    PickerWindow window(args.size() > 1 ? args[1].toStdString() : std::string(kWingdingsFace));
    window.show();
    return app.exec();
}
