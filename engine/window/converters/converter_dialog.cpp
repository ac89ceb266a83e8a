#include "engine/window/converters/converter_dialog.h"

#include "engine/view/raster/converter_entries.h"
#include "platform/beep.h"
#include "platform/child_window.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/module.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Modules loaded for their options stay loaded, so that what the options
// entry keeps is still there for the import or export that follows.
HMODULE keptModule(const std::string &path)
{
    static std::mutex mutex;
    static std::map<std::string, HMODULE> kept;
    std::lock_guard lock(mutex);
    auto it = kept.find(path);
    if (it != kept.end())
        return it->second;
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module)
        kept.emplace(path, module);
    return module;
}

QString nameFilter(const std::pair<std::string, std::string> &f)
{
    // The description is the system's text; the pattern matches file names.
    return FromWindows1252(f.first) + " (" + QString::fromLocal8Bit(f.second.c_str()) + ")";
}

// "*.mif" gives "mif"; a pattern without a plain extension gives nothing.
QString defaultSuffix(const std::string &pattern)
{
    const size_t dot = pattern.rfind('.');
    if (dot == std::string::npos || pattern.find_first_of("*?;", dot) != std::string::npos)
        return {};
    return QString::fromLocal8Bit(pattern.substr(dot + 1).c_str());
}

} // namespace

std::string CleanTypedFileName(const std::string &typed)
{
    const size_t at = typed.find("http://");
    return at == std::string::npos ? typed : typed.substr(at);
}

ConverterDialogModel::ConverterDialogModel(HWND map, ConverterKind kind, ConverterTable table)
    : map_(map), kind_(kind), table_(std::move(table)),
      selected_(table_.current < table_.entries.size() ? table_.current : 0)
{
}

std::vector<std::pair<std::string, std::string>> ConverterDialogModel::Filters() const
{
    std::vector<std::pair<std::string, std::string>> filters;
    for (const ConverterEntry &e : table_.entries)
        filters.emplace_back(e.description, e.pattern);
    return filters;
}

bool ConverterDialogModel::SelectType(size_t index)
{
    if (index >= table_.entries.size()) {
        MessageBeep(MB_OK);
        return false;
    }
    selected_ = index;
    return true;
}

void ConverterDialogModel::SetFileNames(const std::vector<std::string> &names)
{
    files_.clear();
    for (const std::string &n : names)
        files_.push_back(CleanTypedFileName(n));
}

int ConverterDialogModel::PressOption(HWND dialog)
{
    if (table_.entries.empty() || !OptionEnabled())
        return 0;
    const HMODULE module = keptModule(SelectedEntry().modulePath);
    if (!module)
        return 0;
    auto options = reinterpret_cast<GormOptionsFn>(GetProcAddress(module, ConverterOptionsEntry(kind_)));
    if (!options)
        return 0;
    std::vector<char> buffer(kOptionBufferSize, '\0');
    const std::string current = files_.empty() ? std::string() : files_.front();
    std::memcpy(buffer.data(), current.data(), std::min(current.size(), buffer.size() - 1));
    const int result = options(dialog, map_, buffer.data(), uint32_t(buffer.size()));
    buffer.back() = '\0'; // whatever the module did
    const std::string chosen(buffer.data());
    if (kind_ == ConverterKind::Import && chosen != current)
        files_ = chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{chosen};
    return result;
}

ConverterFileDialog::ConverterFileDialog(ConverterDialogModel &model, const std::string &title,
                                         QWidget *parent)
    : QDialog(parent), model_(model)
{
    setObjectName("GORMOPENDLG");
    setWindowTitle(FromWindows1252(title));
    files_ = new FolderCheckingFileDialog(this, Qt::Widget);
    files_->setWindowFlags(Qt::Widget);
    files_->setOption(QFileDialog::DontUseNativeDialog, true);
    files_->setFileMode(QFileDialog::AnyFile); // a typed address is taken as it stands
    if (model.Kind() == ConverterKind::Export) {
        files_->setAcceptMode(QFileDialog::AcceptSave);
    } else {
        files_->setAcceptMode(QFileDialog::AcceptOpen);
        files_->setOption(QFileDialog::ReadOnly, true);
    }
    QStringList filters;
    for (const auto &f : model.Filters())
        filters << nameFilter(f);
    files_->setNameFilters(filters);
    // Two converters may read alike: a file type is told by its place in the
    // list, never by its text.
    auto *types = files_->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    if (!filters.isEmpty()) {
        files_->selectNameFilter(filters[int(model.SelectedType())]);
        if (types && types->count() == filters.size())
            types->setCurrentIndex(int(model.SelectedType()));
    }
    applySuffix();

    option_ = new QPushButton(QStringLiteral("O&ption"), this);
    SetDialogItemId(option_, kOptionButtonId);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(option_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addLayout(buttons);

    connect(files_, &QFileDialog::filterSelected, this, [this, filters, types](const QString &filter) {
        qsizetype index = filters.indexOf(filter);
        if (types && types->count() == filters.size() && types->currentIndex() >= 0 &&
            filters.value(types->currentIndex()) == filter)
            index = types->currentIndex();
        if (model_.SelectType(index < 0 ? size_t(-1) : size_t(index)))
            applySuffix();
        showState();
    });
    // A typed address is taken as it stands: the dialog would give it the
    // file type's extension.
    if (auto *typed = files_->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(typed, &QLineEdit::textChanged, this, [this] { applySuffix(); });
    connect(option_, &QPushButton::clicked, this, [this] {
        const QStringList typed = files_->selectedFiles();
        if (!typed.isEmpty())
            model_.SetFileNames({typed.front().toLocal8Bit().toStdString()});
        // The dialog's own window record lets the module tell the two forms
        // of its options entry apart.
        const HWND self = CreateHeadlessWindow(nullptr);
        model_.PressOption(self);
        DestroyWindow(self);
        if (model_.Kind() == ConverterKind::Import && !model_.FileNames().empty())
            files_->selectFile(QString::fromLocal8Bit(model_.FileNames().front().c_str()));
    });
    connect(files_, &QFileDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted) {
            done(IDCANCEL);
            return;
        }
        std::vector<std::string> names;
        for (const QString &f : files_->selectedFiles())
            names.push_back(f.toLocal8Bit().toStdString());
        model_.SetFileNames(names);
        done(names.empty() ? IDCANCEL : IDOK);
    });
    showState();
}

void ConverterFileDialog::applySuffix()
{
    const auto *typed = files_->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const bool address = typed && CleanTypedFileName(typed->text().toStdString()).rfind("http://", 0) == 0;
    // An export goes to a file in a folder that exists: a name in a missing
    // one is refused while the dialog stays open. A typed address has no
    // folder, and an import takes the typed name unchecked.
    files_->SetFolderMustExist(model_.Kind() == ConverterKind::Export && !address);
    files_->setDefaultSuffix(address || model_.Table().entries.empty()
                                 ? QString()
                                 : defaultSuffix(model_.SelectedEntry().pattern));
}

void ConverterFileDialog::showState()
{
    option_->setEnabled(!model_.Table().entries.empty() && model_.OptionEnabled());
}

int ConverterFileDialog::DoModal() { return RunModalDialog(*this, kTemplateId); }

bool RunConverterDialog(ConverterDialogModel &model, const std::string &title)
{
    // Over the map window: centred on it, and never behind it.
    ConverterFileDialog dialog(model, title, GetWindowDialogOwner(model.Map()));
    return dialog.DoModal() == IDOK && !model.FileNames().empty();
}
