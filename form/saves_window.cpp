#include "form/saves_window.h"

#include "form/saves_transfer.h"
#include "game/game_identity.h"
#include "shell/data_folder.h"
#include "shell/single_instance.h"
#include "storage/saves_archive.h"

#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcSaves, "quillmoor.saves")

namespace {

// The item data that say which file and version a row is.
constexpr int FileRole = Qt::UserRole;
constexpr int VersionRole = Qt::UserRole + 1;

QString shownSize(qint64 bytes)
{
    return bytes < 0 ? QString() : QLocale().formattedDataSize(bytes);
}

QString shownTime(const QDateTime& utc)
{
    if (!utc.isValid())
        return QString();
    // To the second: a game saves several times a minute.
    const QDateTime local = utc.toLocalTime();
    return QLocale().toString(local.date(), QLocale::ShortFormat) + u' ' +
           local.time().toString(QStringLiteral("HH:mm:ss"));
}

QString titleOf(const SaveHistory::SavedFile& file)
{
    return SavesTransfer::titleOf(file.kind, file.fileName);
}

/// The plan of an import beside what is here, a save a row, each with its choice: what the
/// player sees before anything comes in. Space ticks a row, Enter brings the ticked ones in.
class ImportPlanDialog : public QDialog
{
public:
    ImportPlanDialog(const QString& archive, const QList<SavesArchive::PlannedSave>& plan,
                     QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Import saves"));
        resize(760, 380);
        auto* intro = new QLabel(
            QStringLiteral("%1 holds these saves. Tick those to bring in: each save they replace "
                           "here is kept first, and Restore brings it back.")
                .arg(QDir::toNativeSeparators(archive)),
            this);
        intro->setWordWrap(true);
        m_list = new QTreeWidget(this);
        m_list->setRootIsDecorated(false);
        m_list->setColumnCount(4);
        m_list->setHeaderLabels({QStringLiteral("Save"), QStringLiteral("In the archive"),
                                 QStringLiteral("Here now"), QStringLiteral("Bringing it in")});
        m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        for (const SavesArchive::PlannedSave& save : plan) {
            auto* row = new QTreeWidgetItem(m_list);
            row->setText(0, SavesTransfer::titleOf(save.kind, save.fileName));
            row->setText(1, save.archiveSize < 0
                                ? QStringLiteral("kept versions only")
                                : shownSize(save.archiveSize) + QStringLiteral(", ") +
                                      shownTime(save.archiveWrittenAt));
            row->setText(2, save.hereSize < 0 ? QStringLiteral("none")
                                              : shownSize(save.hereSize) + QStringLiteral(", ") +
                                                    shownTime(save.hereWrittenAt));
            row->setText(3, SavesTransfer::planText(save));
            row->setData(0, FileRole, save.fileName);
            if (save.changes) {
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(0, Qt::Checked);
            } else {
                row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
            }
        }
        if (m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
        auto* buttons = new QDialogButtonBox(this);
        auto* bringIn =
            buttons->addButton(QStringLiteral("&Bring in"), QDialogButtonBox::AcceptRole);
        bringIn->setDefault(true);
        buttons->addButton(QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        const auto updateBringIn = [this, bringIn] { bringIn->setEnabled(!chosen().isEmpty()); };
        connect(m_list, &QTreeWidget::itemChanged, this, updateBringIn);
        updateBringIn();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(intro);
        layout->addWidget(m_list, 1);
        layout->addWidget(buttons);
        m_list->setFocus();
    }

    /// The file names of the ticked saves.
    QStringList chosen() const
    {
        QStringList names;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_list->topLevelItem(i);
            if ((row->flags() & Qt::ItemIsUserCheckable) && row->checkState(0) == Qt::Checked)
                names.append(row->data(0, FileRole).toString());
        }
        return names;
    }

private:
    QTreeWidget* m_list = nullptr;
};

} // namespace

SavesWindow::SavesWindow(QString dataFolder, SingleInstance& instance, QWidget* parent)
    : QWidget(parent), m_dataFolder(std::move(dataFolder)), m_history(m_dataFolder),
      m_instance(instance)
{
    setWindowTitle(QLatin1StringView(Game::Title) + QStringLiteral(" saves"));
    resize(720, 460);

    auto* intro = new QLabel(QStringLiteral(
        "Each time the game replaces or deletes a save, it keeps the version before. Choose "
        "one and bring it back with Restore; the save it replaces is kept in turn. Export "
        "writes every save into one archive for another computer; Import brings one in."));
    intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("Save"), QStringLiteral("Size"), QStringLiteral("What it holds")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &SavesWindow::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { restoreSelected(); });

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_restore = new QPushButton(QStringLiteral("&Restore"), this);
    connect(m_restore, &QPushButton::clicked, this, &SavesWindow::restoreSelected);
    auto* exportButton = new QPushButton(QStringLiteral("&Export…"), this);
    connect(exportButton, &QPushButton::clicked, this, &SavesWindow::exportSaves);
    auto* importButton = new QPushButton(QStringLiteral("&Import…"), this);
    connect(importButton, &QPushButton::clicked, this, &SavesWindow::importSaves);
    auto* openFolder = new QPushButton(QStringLiteral("Open saves folder"), this);
    connect(openFolder, &QPushButton::clicked, this, [this] {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(m_dataFolder)))
            return;
        m_state.outcome = Outcome::FolderNotOpened;
        m_state.save = QDir::toNativeSeparators(m_dataFolder);
        m_status->setText(statusText(m_state));
    });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addWidget(openFolder);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    // A game may start or end while the window is open.
    m_gameWatch = new QTimer(this);
    m_gameWatch->setInterval(2000);
    connect(m_gameWatch, &QTimer::timeout, this, [this] {
        if (m_instance.gameRuns() != m_state.gameRuns)
            refresh();
    });
    m_gameWatch->start();
    refresh();
    // The keyboard starts on the list: arrows choose a version, Alt+R brings it back.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
}

QString SavesWindow::summaryOf(const QString& text)
{
    // The game's profile is XML of its own making; what its first element says of itself is
    // what a player may recognise ("level n=3"). Anything else shows its first words.
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList parts{xml.name().toString()};
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            parts.append(attribute.name().toString() + u'=' + attribute.value().toString());
        return parts.join(u' ').left(80);
    }
    QString words = text;
    words.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return words.trimmed().left(80);
}

QString SavesWindow::statusText(const State& state)
{
    switch (state.outcome) {
    case Outcome::FolderNotOpened:
        return QStringLiteral("The saves folder could not be opened: %1").arg(state.save);
    case Outcome::Exported:
        return QStringLiteral("Exported to %1: %2").arg(state.save, state.detail);
    case Outcome::NotExported:
        return QStringLiteral("Nothing was exported: %1").arg(state.detail);
    case Outcome::NotImported:
        return QStringLiteral("%1 was not imported: %2. Nothing was changed.")
            .arg(state.save, state.detail);
    case Outcome::ImportWhileAGameRuns:
        return QStringLiteral("The game is running: close it to import saves, or it would write "
                              "over them. Nothing was changed.");
    case Outcome::Imported:
        return QStringLiteral("From %1: %2 Each save replaced is kept below: Restore brings it "
                              "back.")
            .arg(state.save, state.detail);
    case Outcome::None:
    case Outcome::BroughtBack:
    case Outcome::NotBroughtBack:
        break;
    }
    if (!state.anyKept)
        return QStringLiteral("No save has been kept yet.");
    if (state.gameRuns)
        return QStringLiteral(
            "The game is running: close it to bring a save back, or it would write over it.");
    switch (state.outcome) {
    case Outcome::BroughtBack:
        return QStringLiteral("Brought back %1 as it was on %2.").arg(state.save, state.version);
    case Outcome::NotBroughtBack:
        return QStringLiteral("That version could not be brought back; the game's log says why.");
    default:
        break;
    }
    return QString();
}

void SavesWindow::refresh()
{
    m_state.gameRuns = m_instance.gameRuns();
    const QString selectedFile =
        m_list->currentItem() ? m_list->currentItem()->data(0, FileRole).toString() : QString();
    const QString selectedVersion =
        m_list->currentItem() ? m_list->currentItem()->data(0, VersionRole).toString() : QString();
    m_list->clear();
    const QList<SaveHistory::SavedFile> files = m_history.savedFiles();
    for (const SaveHistory::SavedFile& file : files) {
        auto* top = new QTreeWidgetItem(m_list);
        top->setText(0, titleOf(file) + (file.exists ? QString() : QStringLiteral(" (deleted)")));
        top->setText(1, file.exists ? shownSize(file.size) : QString());
        top->setText(2, file.exists ? QStringLiteral("now, saved %1").arg(shownTime(file.writtenAt))
                                    : QString());
        top->setData(0, FileRole, file.fileName);
        if (file.fileName == selectedFile && selectedVersion.isEmpty())
            m_list->setCurrentItem(top);
        for (const SaveHistory::Version& version : file.versions) {
            auto* row = new QTreeWidgetItem(top);
            row->setText(0, shownTime(version.keptAt) +
                                (version.deleted ? QStringLiteral(", deleted") : QString()));
            row->setText(1, shownSize(version.size));
            if (file.kind == SaveHistory::Kind::Profile && version.size == 0) {
                row->setText(2, QStringLiteral("(empty: a new player)"));
            } else if (file.kind == SaveHistory::Kind::Profile) {
                if (const auto text = m_history.readVersion(file.fileName, version.name))
                    row->setText(2, summaryOf(*text));
            }
            row->setData(0, FileRole, file.fileName);
            row->setData(0, VersionRole, version.name);
            if (file.fileName == selectedFile && version.name == selectedVersion)
                m_list->setCurrentItem(row);
        }
        top->setExpanded(true);
    }
    m_state.anyKept = !files.isEmpty();
    m_status->setText(statusText(m_state));
    updateButtons();
}

void SavesWindow::updateButtons()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    m_restore->setEnabled(!m_state.gameRuns && item &&
                          !item->data(0, VersionRole).toString().isEmpty());
}

void SavesWindow::restoreSelected()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString file = item->data(0, FileRole).toString();
    const QString version = item->data(0, VersionRole).toString();
    if (version.isEmpty())
        return;
    // No game may start while the save goes back.
    if (!m_instance.holdWhileNoGameRuns()) {
        refresh();
        return;
    }
    const bool restored = m_history.restore(file, version);
    m_instance.release();
    qCInfo(lcSaves).noquote() << (restored ? "brought back" : "could not bring back") << file
                              << version;
    m_state.outcome = restored ? Outcome::BroughtBack : Outcome::NotBroughtBack;
    m_state.save = item->parent() ? item->parent()->text(0) : file;
    m_state.version = item->text(0);
    refresh();
}

void SavesWindow::say(Outcome outcome, const QString& archive, const QString& detail)
{
    m_state.outcome = outcome;
    m_state.save = QDir::toNativeSeparators(archive);
    m_state.detail = detail;
    m_status->setText(statusText(m_state));
}

void SavesWindow::exportSaves()
{
    QFileDialog dialog(this, QStringLiteral("Export saves to"), QDir::homePath(),
                       QStringLiteral("Zip archives (*.zip)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    dialog.selectFile(
        QStringLiteral("%1 saves %2.zip")
            .arg(QLatin1StringView(Game::Title), QDate::currentDate().toString(Qt::ISODate)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString archive = dialog.selectedFiles().constFirst();
    const SavesArchive::Exported exported = SavesArchive(m_dataFolder).exportTo(archive);
    qCInfo(lcSaves).noquote() << exported.message;
    if (!exported.done) {
        say(Outcome::NotExported, archive, exported.message);
        return;
    }
    QString detail = QStringLiteral("%1 and %2.")
                         .arg(exported.saves == 1 ? QStringLiteral("1 save")
                                                  : QStringLiteral("%1 saves").arg(exported.saves),
                              exported.versions == 1
                                  ? QStringLiteral("1 kept version")
                                  : QStringLiteral("%1 kept versions").arg(exported.versions));
    if (!exported.leftOut.isEmpty())
        detail += QStringLiteral(" Left out: %1.").arg(exported.leftOut.join(QStringLiteral("; ")));
    say(Outcome::Exported, archive, detail);
}

void SavesWindow::importSaves()
{
    if (m_instance.gameRuns()) {
        say(Outcome::ImportWhileAGameRuns, QString(), QString());
        return;
    }
    const QString archive = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import saves from"), QDir::homePath(),
        QStringLiteral("Archives of saves (*.zip *.tar *.tar.gz *.tgz);;All files (*)"));
    if (archive.isEmpty())
        return;
    const SavesArchive::Contents contents = SavesArchive::readFile(archive);
    if (!contents.taken()) {
        qCWarning(lcSaves).noquote() << archive << "was not imported:" << contents.refusal;
        say(Outcome::NotImported, archive, contents.refusal);
        return;
    }
    const SavesArchive saves(m_dataFolder);
    ImportPlanDialog plan(archive, saves.plan(contents), this);
    if (plan.exec() != QDialog::Accepted || plan.chosen().isEmpty())
        return;
    // No game may start while the saves come in, and none may have started meanwhile.
    if (!m_instance.holdWhileNoGameRuns()) {
        say(Outcome::ImportWhileAGameRuns, archive, QString());
        refresh();
        return;
    }
    makeSureFolderExists(m_dataFolder);
    const SavesArchive::Imported imported = saves.bringIn(contents, plan.chosen());
    m_instance.release();
    QString detail = QStringLiteral("brought in %1 %2.")
                         .arg(imported.broughtIn.size())
                         .arg(imported.broughtIn.size() == 1 ? u"save" : u"saves");
    if (!imported.notBroughtIn.isEmpty())
        detail += QStringLiteral(" Not brought in: %1.")
                      .arg(imported.notBroughtIn.join(QStringLiteral("; ")));
    m_state.outcome = Outcome::Imported;
    m_state.save = QDir::toNativeSeparators(archive);
    m_state.detail = detail;
    refresh();
}
