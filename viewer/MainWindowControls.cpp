// The main window's make-up: its controls, their names, tab order and anchors, and the wiring
// of their signals to the handlers.
#include "MainWindow.h"

#include "DisplayText.h"
#include "glWindow.h"
#include "PathBox.h"
#include "SpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

const char* const OpenDialogTitle = "Browse for NIF/NPK...";
const QStringList OpenDialogFilters = {
    "NIF / NPK files (*.nif *.npk)",
    "NIF files (*.nif)",
    "NPK files (*.npk)",
    "MPK files (*.mpk)",
    "All files (*)",
};

} // namespace

void TForm1::CreateControls() {
    setWindowTitle("Form1");
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    move(222, 107);
    resize(DesignWidth, DesignHeight);
    setAcceptDrops(true);

    CreateButtons();
    CreateCheckBoxes();
    CreatePanes();
    CreateNonVisual();
    SetMinimumSize();
}

void TForm1::SetMinimumSize() {
    // The controls of the top row keep their place: the window holds the rightmost of them with
    // the designed margin, and the view keeps a usable height.
    int right = 0;
    const std::initializer_list<const QWidget*> fixed = {
        Button1, edtNum, edtFile, Button2, chkCullFace, chkTexture, chkSmoothShade, chkWireframe};
    for (const QWidget* control : fixed)
        right = std::max(right, control->geometry().right() + 1);
    const int viewHeight = pnlRender->geometry().height();
    setMinimumSize(right + DesignMargin, DesignHeight - (viewHeight - MinimumViewHeight));
}

void TForm1::CreateButtons() {
    Button1 = new QPushButton("Button1", this);
    Button1->setGeometry(8, 8, 75, 25);
    Button1->setToolTip("Load the bundled sample archive with the number in the box beside");

    edtNum = new TSpinEdit(this);
    edtNum->setGeometry(96, 8, 69, 22);
    edtNum->setRange(MinModelNumber, MaxModelNumber);
    edtNum->SetValueSilently(1);
    edtNum->setToolTip("Sample number (1 to 31): replaces %d in a path; changing it loads the "
                       "bundled sample with this number");

    edtFile = new TPathBox(DisplayText(Template), this);
    edtFile->setGeometry(172, 4, 241, 21);
    edtFile->lineEdit()->setCursorPosition(0); // the start of a long path, as a text box opens
    edtFile->setToolTip("Path of a .nif file or an .npk/.mpk archive; %d takes the number. "
                        "Press Enter to load it; the list holds the recent paths");

    lblCam = new QLabel("lblCam", this);
    lblCam->setGeometry(172, 28, 31, 13);
    lblCam->adjustSize();

    Button2 = new QPushButton("Browse", this);
    Button2->setGeometry(420, 4, 75, 25);
    Button2->setToolTip("Choose a model file or archive to load");
}

void TForm1::CreateCheckBoxes() {
    struct TCheckBoxMake {
        QCheckBox** Box;
        const char* Caption;
        int Left, Top;
        bool Checked;
        const char* ToolTip;
    };
    const TCheckBoxMake boxes[] = {
        {&chkCullFace, "chkCullFace", 512, 4, true, "Hide the back faces of the meshes"},
        {&chkTexture, "chkTexture", 512, 24, true, "Draw the meshes with their textures"},
        {&chkSmoothShade, "chkSmoothShade", 620, 4, false,
         "Smooth shading across each triangle instead of flat"},
        {&chkWireframe, "chkWireframe", 620, 24, false, "Draw triangle outlines only"},
    };
    for (const TCheckBoxMake& make : boxes) {
        QCheckBox* box = new QCheckBox(make.Caption, this);
        // The whole caption shows: the window has room to its right edge.
        box->setGeometry(make.Left, make.Top, std::max(97, box->sizeHint().width()), 17);
        box->setChecked(make.Checked);
        box->setToolTip(make.ToolTip);
        *make.Box = box;
    }
}

void TForm1::CreatePanes() {
    tvwNIF = new QTreeWidget(this);
    tvwNIF->setGeometry(4, 40, 245, 513);
    tvwNIF->setHeaderHidden(true);
    tvwNIF->setIndentation(19);
    tvwNIF->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens Properties; it leaves the item open or closed as it was.
    tvwNIF->setExpandsOnDoubleClick(false);
    // Every row is one line of the same font, so the view need not measure each row for its
    // scroll range and layout: a big model's tree is laid out at once.
    tvwNIF->setUniformRowHeights(true);
    // The column fits the rows on screen (and is fitted again as the tree scrolls): measuring
    // a thousand rows at every layout made a big model's tree cost more than reading it.
    tvwNIF->header()->setResizeContentsPrecision(0);
    // Deep labels scroll sideways instead of ending in an ellipsis.
    tvwNIF->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwNIF->header()->setStretchLastSection(false);
    tvwNIF->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tvwNIF->setTextElideMode(Qt::ElideNone);
    // The selection stays shown, in the same colours, while the tree does not have the focus.
    QPalette palette = tvwNIF->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    tvwNIF->setPalette(palette);
    Anchor(tvwNIF, false, true);

    pnlRender = new QFrame(this);
    pnlRender->setFrameShape(QFrame::NoFrame);
    pnlRender->setGeometry(256, 44, 519, 413);
    Anchor(pnlRender, true, true);

    Memo1 = new QPlainTextEdit(this);
    // Below the view, then the log, a little shorter than designed to make room for it.
    CreateStatusBar(QRect(256, 459, 519, 16));
    Memo1->setGeometry(252, 478, 523, 75);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    Memo1->setFont(fixed);
    Memo1->setPlainText("Memo1");
    Anchor(Memo1, true, true, false);
}

void TForm1::CreateNonVisual() {
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    OpenDialog = new QFileDialog(this, OpenDialogTitle);
    // Qt's own dialog: the same on every desktop, and one the tests can drive.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is passed on as typed: it may be a "%d" template.
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setNameFilters(OpenDialogFilters);
    OpenDialog->setDefaultSuffix("nif");

    atnHomeCamera = new QAction("atnHomeCamera", this);
    // Home on the keypad is the same key.
    atnHomeCamera->setShortcuts(
        {QKeySequence(Qt::Key_Home), QKeySequence(Qt::KeypadModifier | Qt::Key_Home)});
    atnHomeCamera->setShortcutContext(Qt::WindowShortcut);
    addAction(atnHomeCamera);
}

void TForm1::NameControls() {
    // Qt's tools, style sheets and the tests find the controls by these names.
    setObjectName("Form1");
    const std::pair<QObject*, const char*> names[] = {
        {Button1, "Button1"},           {edtNum, "edtNum"},
        {edtFile, "edtFile"},           {lblCam, "lblCam"},
        {Button2, "Button2"},           {chkCullFace, "chkCullFace"},
        {chkTexture, "chkTexture"},     {chkSmoothShade, "chkSmoothShade"},
        {chkWireframe, "chkWireframe"}, {tvwNIF, "tvwNIF"},
        {pnlRender, "pnlRender"},       {Memo1, "Memo1"},
        {lblStatus, "lblStatus"},       {Timer1, "Timer1"},
        {OpenDialog, "OpenDialog"},     {atnHomeCamera, "atnHomeCamera"},
        {glwView, "glwView"},
    };
    for (const auto& [control, name] : names)
        if (control != nullptr)
            control->setObjectName(name);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {Button1,        Memo1,        tvwNIF,    pnlRender,
                              edtNum,         edtFile,      Button2,   chkCullFace,
                              chkSmoothShade, chkWireframe, chkTexture};
    // The panel never takes the focus itself; Qt keeps such widgets out of the chain, so the
    // links are made between the controls that can.
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void TForm1::Anchor(QWidget* control, bool right, bool bottom, bool top) {
    FAnchors.push_back({control, control->geometry(), right, bottom, top});
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int dw = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    for (const TAnchoredControl& anchored : FAnchors) {
        QRect place = anchored.Design;
        if (anchored.Right)
            place.setWidth(std::max(0, place.width() + dw));
        if (anchored.Bottom && anchored.Top)
            place.setHeight(std::max(0, place.height() + dh));
        else if (anchored.Bottom)
            place.moveTop(place.top() + dh);
        anchored.Control->setGeometry(place);
    }
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(edtNum, &TSpinEdit::Change, this, [this] { edtNumChange(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(edtFile, &TPathBox::Chosen, this,
            [this](const std::string& path) { edtFileChosen(path); });
    connect(chkCullFace, &QCheckBox::toggled, this, [this] { chkCullFaceClick(); });
    connect(chkSmoothShade, &QCheckBox::toggled, this, [this] { chkSmoothShadeClick(); });
    connect(chkWireframe, &QCheckBox::toggled, this, [this] { chkWireframeClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(atnHomeCamera, &QAction::triggered, this, [this] { atnHomeCameraExecute(); });
    connect(chkTexture, &QCheckBox::toggled, this, [this] { RedrawView(); });
    connect(tvwNIF, &QTreeWidget::itemSelectionChanged, this, [this] {
        FPaintErrorShown = false;
        FSelectionBounds.reset();
        RedrawView();
        InspectorFollowsSelection();
    });
    connect(tvwNIF, &QTreeWidget::itemDoubleClicked, this, [this] { atnPropertiesExecute(); });
    connect(tvwNIF->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { tvwNIF->header()->resizeSections(QHeaderView::ResizeToContents); });
    edtFile->installEventFilter(this);
    edtNum->installEventFilter(this);
    edtNum->Edit()->installEventFilter(this);
    tvwNIF->installEventFilter(this);
    tvwNIF->viewport()->installEventFilter(this);
}
