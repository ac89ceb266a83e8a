// The "Skerrow" tab: sends the current map document, and the survey
// templates the user picks, to the mobile GIS as map sets. In device mode
// they are written into a local staging folder, copied to the hand-held
// device and registered there; in desktop mode they are copied into the
// desktop's "Skerrow Database" folder or a folder the user picks. The tab
// also opens the device connection dialog and the surveyor utility.
#pragma once

#include "editor/exchange/skw_remote.h"
#include "editor/exchange/skw_set_writer.h"
#include "editor/shell/tools/tool_base.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class TToolBtn;

inline constexpr uint8_t kSkerrowToolId = 137;
inline constexpr uint8_t kSkerrowConnectId = 138;
inline constexpr uint8_t kSkerrowWriteId = 139;
inline constexpr uint8_t kSkerrowQuarrowId = 141;

class TSkerrowTool : public TORVUITool {
public:
    static constexpr size_t kMaxTitle = 31;

    explicit TSkerrowTool(TToolMgr &mgr, uint8_t id = kSkerrowToolId);
    ~TSkerrowTool() override;

    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void BuildUI() override;

    // Stores the two mode boxes as options; false when the registry could
    // not keep them.
    bool ModeClick();
    void ShowStatus();
    void ListSurveys();
    bool SKWOk();
    bool WriteSKWFile();
    bool WriteDataSet(const std::string &title);
    // False when something could not be copied (and was told).
    bool WriteDesktop(const std::string &title);
    void StatusMsg(const std::string &text);

    // Why a title cannot name a map set (it goes into file names, patterns
    // and device paths); empty when it can.
    static std::string NameProblem(const std::string &name);

    // The folders the tool works in. The local data folder, read at
    // creation, holds the staging folder; empty when the system has none.
    const std::string &LocalDataFolder() const { return localData_; }
    void SetLocalDataFolder(const std::string &folder) { localData_ = folder; }
    std::string StagingFolder() const;
    std::string DesktopDatabaseFolder() const;
    std::string TemplatesFolder() const;
    bool DeviceMode() const { return deviceMode_; }

    // The writer of the map sets; the program's datastore unless replaced.
    static void SetWriterFactory(TSKWWriterFactory factory);

    // The tab's controls, for the dialogs and tests that look at them.
    QLabel *StatusLabel() const { return status_; }
    QListWidget *Templates() const { return templates_; }
    QProgressBar *Progress() const { return progress_; }
    QLineEdit *TitleEdit() const { return title_; }
    QLabel *MessageLabel() const { return message_; }
    QCheckBox *DesktopBox() const { return desktop_; }
    QCheckBox *ChooseFolderBox() const { return chooseFolder_; }
    TSKWRemote &Remote() { return remote_; }

private:
    // The selected templates in list order: (title, file).
    std::vector<std::pair<std::string, std::string>> SelectedTemplates() const;
    std::string QuarrowFile() const;

    TSKWRemote remote_;
    bool deviceMode_ = false;
    std::string localData_;
    std::string desktopBase_;
    QPointer<QLabel> status_;
    QPointer<QListWidget> templates_;
    QPointer<QProgressBar> progress_;
    QPointer<QLineEdit> title_;
    QPointer<QLabel> message_;
    QPointer<QCheckBox> desktop_;
    QPointer<QCheckBox> chooseFolder_;
};
