// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/entry_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "net/request_extras.h"
#include "project/quick_filter.h"
#include "render/page_renderer.h"
#include "ui/dialog_parts.h"
#include "ui/field_checks.h"
#include "ui/help_context.h"
#include "ui/text_fields.h"
#include "url/address_check.h"

namespace qvl::ui {

namespace {
constexpr int kQuickFilterItems = 7;
// An entry's texts keep 254 characters.
constexpr int kTextLength = static_cast<int>(kEntryTextSize) - 1;

QLineEdit* TextEdit(const char* name) { return ui::TextEdit(name, kTextLength); }
}  // namespace

TFEntry::TFEntry(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
  setObjectName("TFEntry");
  BOK = Named(new QPushButton("&OK"), "BOK");
  BCancel = Named(new QPushButton("&Cancel"), "BCancel");
  QDialogButtonBox* buttons = OkCancelButtons(this, BOK, BCancel);
  // OK is checked before the dialog may close.
  connect(BOK, &QPushButton::clicked, this, &TFEntry::BOKClick);

  // The address stays in view; the rules go in tabs, so that the dialog
  // fits a 1080-line screen at twice the size and with large fonts.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AddressGroup());
  tabs_ = Named(new QTabWidget, "EntryTabs");
  tabs_->addTab(FiltersGroup(), "&Filters");
  tabs_->addTab(SiteTab(), "&Site");
  EdUser = TextEdit("EdUser");
  EdPass = TextEdit("EdPass");
  EdPass->setEchoMode(QLineEdit::Password);
  auto* credentials = new QWidget;
  auto* credentialsLayout = new QVBoxLayout(credentials);
  credentialsLayout->addWidget(CredentialsGroup(EdUser, EdPass));
  credentialsLayout->addStretch();
  tabs_->addTab(credentials, "&Authentication");
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  SetEnterButton(this, BOK);
  // Wide enough for a usual address in the font in use.
  resize(std::max(358, fontMetrics().horizontalAdvance(QString(64, 'x'))), sizeHint().height());
}

// How the crawl treats the site: its scripts, robots.txt, pace and headers.
QWidget* TFEntry::SiteTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(ScriptsGroup());
  column->addWidget(SiteGroup());
  column->addStretch();
  return page;
}

QWidget* TFEntry::AddressGroup() {
  EdURL = TextEdit("EdURL");
  EdDec = TextEdit("EdDec");
  ChEnabled = Named(new QCheckBox("Enabled"), "ChEnabled");
  auto* address = new QGroupBox("Starting Address");
  auto* addressForm = new QFormLayout(address);
  addressForm->addRow("&URL (http:// or https://):", EdURL);
  // Enabled beside the description: one row less at large sizes.
  auto* descriptionRow = new QHBoxLayout;
  descriptionRow->addWidget(EdDec, 1);
  descriptionRow->addWidget(ChEnabled);
  // The label names the field in a refusal.
  auto* descriptionLabel = new QLabel("Description:");
  descriptionLabel->setBuddy(EdDec);
  addressForm->addRow(descriptionLabel, descriptionRow);
  return address;
}

QWidget* TFEntry::FiltersGroup() {
  CBQuick = Named(new QComboBox, "CBQuick");
  for (int item = 0; item < kQuickFilterItems; ++item)
    CBQuick->addItem(QuickFilterName(static_cast<TQuickFilter>(item)));
  connect(CBQuick, &QComboBox::activated, this, &TFEntry::CBQuickChange);
  UpDownLevels = NumberBox("UpDownLevels", 1, 99);
  ChExternal = Named(new QCheckBox("Include external links"), "ChExternal");
  ChSameDir = Named(new QCheckBox("Same Directory"), "ChSameDir");
  EdInclude = TextEdit("EdInclude");
  EdExclude = TextEdit("EdExclude");
  EdInclude->setToolTip("Masks separated by blanks, e.g. *.htm */docs/*");
  EdExclude->setToolTip(EdInclude->toolTip());

  // Both link switches on one row: the tab stays short at large sizes.
  auto* switches = new QHBoxLayout;
  switches->addWidget(ChExternal);
  switches->addWidget(ChSameDir);
  switches->addStretch();
  auto* filters = new QWidget;
  auto* filterForm = new QFormLayout(filters);
  filterForm->addRow("Quick Filter:", CBQuick);
  filterForm->addRow("Levels (1-99):", UpDownLevels);
  filterForm->addRow(switches);
  filterForm->addRow(FileClassesGroup());
  filterForm->addRow("Include Links:", EdInclude);
  filterForm->addRow("Exclude Links:", EdExclude);
  return filters;
}

QWidget* TFEntry::FileClassesGroup() {
  CBImages = Named(new QCheckBox("Images"), "CBImages");
  CBAudio = Named(new QCheckBox("Audio"), "CBAudio");
  CBVideo = Named(new QCheckBox("Video"), "CBVideo");
  CBJava = Named(new QCheckBox("Java"), "CBJava");
  CBActiveX = Named(new QCheckBox("ActiveX"), "CBActiveX");
  CBPlug = Named(new QCheckBox("Plugins"), "CBPlug");
  CBOther = Named(new QCheckBox("Other"), "CBOther");
  auto* classes = new QGroupBox("Files to Include");
  auto* classGrid = new QGridLayout(classes);
  // Two rows, not four: the tab stays short at large sizes.
  classGrid->addWidget(CBImages, 0, 0);
  classGrid->addWidget(CBAudio, 0, 1);
  classGrid->addWidget(CBVideo, 0, 2);
  classGrid->addWidget(CBOther, 0, 3);
  classGrid->addWidget(CBJava, 1, 0);
  classGrid->addWidget(CBActiveX, 1, 1);
  classGrid->addWidget(CBPlug, 1, 2);
  return classes;
}

QWidget* TFEntry::ScriptsGroup() {
  ChRender = Named(new QCheckBox("Run the pages' scripts"), "ChRender");
  ChStoreShown = Named(new QCheckBox("Store the page as shown"), "ChStoreShown");
  LBRender = Named(new QLabel, "LBRender");
  ChRender->setToolTip(
      "Loads every stored page of this entry in headless Chromium, so that the menus, links and files\n"
      "its scripts build or ask for are copied too. Turn it on when a copy shows empty menus or lists;\n"
      "it makes the crawl several times slower and takes a few hundred MB of memory.");
  ChStoreShown->setToolTip(
      "Stores each page as the browser shows it once its scripts ran, with its scripts removed,\n"
      "instead of the server's page.");
  LBRender->setWordWrap(true);
  LBRender->setVisible(false);
  auto* group = new QGroupBox("Scripts");
  auto* column = new QVBoxLayout(group);
  column->addWidget(ChRender);
  column->addWidget(ChStoreShown);
  column->addWidget(LBRender);
  connect(ChRender, &QCheckBox::toggled, this, [this] { ShowRenderState(); });
  return group;
}

// How the crawl behaves towards the entry's site: robots.txt, the pace of
// its requests and the header lines it adds.
QWidget* TFEntry::SiteGroup() {
  ChIgnoreRobots = Named(new QCheckBox("Ignore robots.txt (for sites you own)"), "ChIgnoreRobots");
  EdDelay = NumberBox("EdDelay", 0, static_cast<int>(kMaxDelayMs));
  EdHeaders = Named(new QPlainTextEdit, "EdHeaders");
  ChIgnoreRobots->setToolTip(
      "By default the site's robots.txt is asked first and what it disallows is never fetched.\n"
      "Turn this on only for a site you own or may copy in full.");
  EdDelay->setToolTip(
      "Milliseconds between two requests to one host; the larger of this and the\n"
      "preferences' delay is kept (0: the preferences' delay).");
  EdHeaders->setToolTip(
      "One \"Name: value\" line per header, sent only to this entry's host\n"
      "(a log-in token, a language); Enter starts another line, Ctrl+Enter is OK.");
  EdHeaders->setAccessibleName("Request headers");
  EdHeaders->setTabChangesFocus(true);
  EdHeaders->installEventFilter(this);
  EdHeaders->setFixedHeight(EdHeaders->fontMetrics().lineSpacing() * 3 + 12);
  auto* group = new QGroupBox("Site");
  auto* form = new QFormLayout(group);
  form->addRow(ChIgnoreRobots);
  form->addRow("Delay between requests (ms):", EdDelay);
  form->addRow("Request headers:", EdHeaders);
  return group;
}

bool TFEntry::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdHeaders && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter is a new line here, as in any multi-line field; Ctrl+Enter
    // still accepts. Shift+Enter makes a line too, not a soft break the
    // header lines would not see.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
      BOK->click();
      return true;
    }
    if (enter && (key->modifiers() & Qt::ShiftModifier)) {
      EdHeaders->insertPlainText("\n");
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

QStringList TFEntry::HeaderLines() const {
  QStringList lines;
  for (const QString& line : EdHeaders->toPlainText().split('\n')) {
    if (!line.trimmed().isEmpty()) lines.append(line);
  }
  return lines;
}

// Without Chromium the option cannot be turned on (one already on can be
// turned off), and the dialog says what to install.
void TFEntry::ShowRenderState() {
  const bool installed = !FindChromium().empty();
  ChRender->setEnabled(installed || ChRender->isChecked());
  ChStoreShown->setEnabled(ChRender->isChecked() && installed);
  LBRender->setVisible(!installed);
  if (!installed) {
    LBRender->setText(
        QString("Needs headless Chromium, which is not installed: install the Debian package %1.")
            .arg(kChromiumPackage));
  }
}

void TFEntry::ShowFilters(const TEntry& entry) {
  UpDownLevels->setValue(entry.MaxLevels);
  ChExternal->setChecked(entry.External != 0);
  ChSameDir->setChecked(entry.SameDir != 0);
  CBImages->setChecked(entry.Images != 0);
  CBAudio->setChecked(entry.Audio != 0);
  CBVideo->setChecked(entry.Video != 0);
  CBJava->setChecked(entry.Java != 0);
  CBActiveX->setChecked(entry.ActiveX != 0);
  CBPlug->setChecked(entry.Plugins != 0);
  CBOther->setChecked(entry.Other != 0);
  EdInclude->setText(FieldText(entry.Include));
  EdExclude->setText(FieldText(entry.Exclude));
}

void TFEntry::SetFiltersEnabled(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{UpDownLevels, ChExternal, ChSameDir, CBImages, CBAudio, CBVideo,
                                       CBJava, CBActiveX, CBPlug, CBOther, EdInclude, EdExclude}) {
    control->setEnabled(enabled);
  }
}

void TFEntry::Load(const TEntry& entry) {
  EdURL->setText(FieldText(entry.URL));
  EdDec->setText(FieldText(entry.Description));
  ChEnabled->setChecked(entry.Enabled != 0);
  const int quick = static_cast<int>(entry.QuickFilter);
  CBQuick->setCurrentIndex(quick < kQuickFilterItems ? quick : 0);
  EdUser->setText(FieldText(entry.User));
  EdPass->setText(FieldText(entry.Pass));
  ShowFilters(entry);
  SetFiltersEnabled(CBQuick->currentIndex() == 0);
  ChIgnoreRobots->setChecked(entry.IgnoreRobots != 0);
  EdDelay->setValue(static_cast<int>(entry.DelayMs));
  QStringList headers;
  for (const std::string& line : entry.Headers) headers.append(FieldText(line.c_str()));
  EdHeaders->setPlainText(headers.join('\n'));
  ChRender->setChecked(RunsScripts(entry));
  ChStoreShown->setChecked(StoresPageShown(entry));
  ShowRenderState();
}

void TFEntry::Store(TEntry& entry) const {
  StoreField(entry.URL, EdURL->text().trimmed());
  StoreField(entry.Description, EdDec->text());
  StoreField(entry.Include, EdInclude->text());
  StoreField(entry.Exclude, EdExclude->text());
  StoreField(entry.User, EdUser->text());
  StoreField(entry.Pass, EdPass->text());
  entry.Enabled = ChEnabled->isChecked() ? 1 : 0;
  entry.External = ChExternal->isChecked() ? 1 : 0;
  entry.SameDir = ChSameDir->isChecked() ? 1 : 0;
  entry.Images = CBImages->isChecked() ? 1 : 0;
  entry.Audio = CBAudio->isChecked() ? 1 : 0;
  entry.Video = CBVideo->isChecked() ? 1 : 0;
  entry.Java = CBJava->isChecked() ? 1 : 0;
  entry.ActiveX = CBActiveX->isChecked() ? 1 : 0;
  entry.Plugins = CBPlug->isChecked() ? 1 : 0;
  entry.Other = CBOther->isChecked() ? 1 : 0;
  entry.MaxLevels = static_cast<std::uint8_t>(UpDownLevels->value());
  entry.QuickFilter = static_cast<TQuickFilter>(CBQuick->currentIndex());
  SetRenderOptions(entry, ChRender->isChecked(), ChRender->isChecked() && ChStoreShown->isChecked());
  entry.IgnoreRobots = ChIgnoreRobots->isChecked() ? 1 : 0;
  entry.DelayMs = static_cast<std::uint32_t>(EdDelay->value());
  entry.Headers.clear();
  for (const QString& line : HeaderLines()) entry.Headers.push_back(line.trimmed().toStdString());
}

bool TFEntry::EditEntry(TEntry& work, const QString& title, int helpContext) {
  Load(work);
  tabs_->setCurrentIndex(0);
  // Typing goes to the address, not to the first button of the focus chain.
  EdURL->setFocus();
  setWindowTitle(title);
  SetHelpContext(this, helpContext);
  if (exec() != QDialog::Accepted) return false;
  Store(work);
  return true;
}

void TFEntry::BOKClick() {
  const QByteArray address = EdURL->text().trimmed().toUtf8();
  // Checked as the crawl will read it, so that it cannot fail there later.
  if (const char* problem = StartingAddressProblem(address.constData())) {
    RefuseField(this, prompter_, EdURL, problem);
    return;
  }
  if (!FieldsFit(this, prompter_)) return;
  const QStringList headers = HeaderLines();
  if (headers.size() > static_cast<qsizetype>(kMaxEntryHeaders)) {
    RefuseField(this, prompter_, EdHeaders, "an entry sends at most 50 header lines.");
    return;
  }
  for (const QString& line : headers) {
    const QByteArray bytes = line.trimmed().toUtf8();
    const HeaderCheck check = CheckHeaderLine(std::string_view(bytes.constData(), bytes.size()));
    if (check != HeaderCheck::Fine || bytes.size() > static_cast<qsizetype>(kMaxHeaderLength)) {
      const QString why =
          check != HeaderCheck::Fine ? QString(HeaderCheckText(check)) : QString("it is too long");
      RefuseField(this, prompter_, EdHeaders,
                  QString("the line \"%1\" is refused: %2.").arg(line.trimmed().left(80), why));
      return;
    }
  }
  accept();
}

void TFEntry::CBQuickChange(int item) {
  if (item == 0) {
    SetFiltersEnabled(true);
    return;
  }
  TEntry shown;
  Store(shown);
  ApplyQuickFilter(shown, static_cast<TQuickFilter>(item));
  ShowFilters(shown);
  SetFiltersEnabled(false);
}

bool EditEntryDialog(QWidget* parent, TEntry& work, EntryDialogKind kind, Prompter& prompter) {
  TFEntry dialog(prompter, parent);
  const bool adding = kind == EntryDialogKind::Add;
  return dialog.EditEntry(work, adding ? "Add Entry" : "Edit Entry", adding ? kHelpAddEntry : kHelpEditEntry);
}

}  // namespace qvl::ui
