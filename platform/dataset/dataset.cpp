#include "platform/dataset/dataset.h"
#include "platform/dataset/format_float.h"

#include "platform/dataset/filter.h"
#include "platform/dataset/store_p.h"
#include "platform/db/fbdb.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace ds {

namespace {

// Engine type codes of result columns (without the null bit).
enum : int {
    kSqlVarying = 448,
    kSqlText = 452,
    kSqlDouble = 480,
    kSqlFloat = 482,
    kSqlLong = 496,
    kSqlShort = 500,
    kSqlTimestamp = 510,
    kSqlBlob = 520,
    kSqlDFloat = 530,
    kSqlTime = 560,
    kSqlDate = 570,
    kSqlInt64 = 580,
};

FieldType typeOfColumn(const fb::Column &c)
{
    switch (c.sqlType) {
    case kSqlVarying:
    case kSqlText:
        return FieldType::WideString;
    case kSqlDouble:
    case kSqlFloat:
    case kSqlDFloat:
        return FieldType::Float;
    case kSqlShort:
        return c.scale < 0 ? FieldType::Float : FieldType::SmallInt;
    case kSqlLong:
        return c.scale < 0 ? FieldType::Float : FieldType::Integer;
    case kSqlInt64:
        return c.scale < 0 ? FieldType::Float : FieldType::LargeInt;
    case kSqlTimestamp:
    case kSqlDate:
    case kSqlTime:
        return FieldType::Timestamp;
    case kSqlBlob:
        return FieldType::Blob;
    default:
        return FieldType::WideString;
    }
}

QString notEditing()
{
    return QStringLiteral("データセットが編集モードではありません。");
}

}  // namespace

// Points the field accessors at another record (a row of the view, or the
// calculated values being computed) for the lifetime of the object.
class ClientDataSet::Scope {
public:
    Scope(const ClientDataSet *ds, Row *row, std::vector<QVariant> *calcOut, bool inCalc)
        : ds_(ds), row_(ds->scopeRow_), out_(ds->calcOut_), calc_(ds->inCalc_)
    {
        ds->scopeRow_ = row;
        ds->calcOut_ = calcOut;
        ds->inCalc_ = inCalc;
    }
    ~Scope()
    {
        ds_->scopeRow_ = row_;
        ds_->calcOut_ = out_;
        ds_->inCalc_ = calc_;
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    const ClientDataSet *ds_;
    Row *row_;
    std::vector<QVariant> *out_;
    bool calc_;
};

// ---------------------------------------------------------------------------
// Aggregates: SUM(field) combined with numbers, + - * / and brackets.

struct ClientDataSet::Aggregate {
    struct Node {
        char op;  // 'n' number, 's' sum, or an operator
        double num = 0;
        QString field;
        int a = -1, b = -1;
    };
    QString name;
    QString expression;
    QString displayFormat;
    std::vector<Node> nodes;
    int root = -1;
    mutable QVariant value;
    mutable const Store *store = nullptr;
    mutable uint64_t version = 0, filterGen = 0;
    mutable bool valid = false;

    void parse()
    {
        pos = 0;
        root = parseSum();
        skip();
        if (pos != expression.size())
            fail();
    }

private:
    qsizetype pos = 0;
    [[noreturn]] void fail() const
    {
        throw DataSetError(QStringLiteral("集計式 '%1' が正しくありません。").arg(expression));
    }
    void skip()
    {
        while (pos < expression.size() && expression[pos].isSpace())
            ++pos;
    }
    bool take(QChar c)
    {
        skip();
        if (pos < expression.size() && expression[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    int add(Node n)
    {
        nodes.push_back(std::move(n));
        return static_cast<int>(nodes.size()) - 1;
    }
    int parseSum()
    {
        int l = parseProduct();
        for (;;) {
            if (take(QLatin1Char('+')))
                l = add({'+', 0, {}, l, parseProduct()});
            else if (take(QLatin1Char('-')))
                l = add({'-', 0, {}, l, parseProduct()});
            else
                return l;
        }
    }
    int parseProduct()
    {
        int l = parseFactor();
        for (;;) {
            if (take(QLatin1Char('*')))
                l = add({'*', 0, {}, l, parseFactor()});
            else if (take(QLatin1Char('/')))
                l = add({'/', 0, {}, l, parseFactor()});
            else
                return l;
        }
    }
    QString word()
    {
        skip();
        const qsizetype start = pos;
        while (pos < expression.size() && (expression[pos].isLetterOrNumber() || expression[pos] == QLatin1Char('_')))
            ++pos;
        return expression.mid(start, pos - start);
    }
    int parseFactor()
    {
        if (take(QLatin1Char('('))) {
            const int e = parseSum();
            if (!take(QLatin1Char(')')))
                fail();
            return e;
        }
        skip();
        if (pos < expression.size() && (expression[pos].isDigit() || expression[pos] == QLatin1Char('.'))) {
            const qsizetype start = pos;
            while (pos < expression.size() && (expression[pos].isDigit() || expression[pos] == QLatin1Char('.')))
                ++pos;
            bool ok = false;
            const double v = expression.mid(start, pos - start).toDouble(&ok);
            if (!ok)
                fail();
            return add({'n', v, {}, -1, -1});
        }
        if (word().compare(QLatin1String("SUM"), Qt::CaseInsensitive) != 0 || !take(QLatin1Char('(')))
            fail();
        const QString f = word();
        if (f.isEmpty() || !take(QLatin1Char(')')))
            fail();
        return add({'s', 0, f, -1, -1});
    }
};

// ---------------------------------------------------------------------------
// Construction and fields

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent) {}

ClientDataSet::ClientDataSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

ClientDataSet::~ClientDataSet()
{
    detach();
}

Field &ClientDataSet::AddField(const QString &name, FieldKind kind, FieldType type, int size)
{
    if (Active())
        throw DataSetError(QStringLiteral("データセットが開いている間はフィールドを追加できません。"));
    if (FindField(name))
        throw DataSetError(QStringLiteral("フィールド '%1' は既に定義されています。").arg(name));
    auto f = std::unique_ptr<Field>(new Field(this, name, kind, type, size));
    f->index_ = static_cast<int>(fields_.size());
    if (kind == FieldKind::Calculated)
        f->calcCol_ = calcCount_++;
    if (kind != FieldKind::Data) {
        f->Flags.inUpdate = false;
        f->Flags.inWhere = false;
    }
    byName_.insert(f->name_, f.get());
    fields_.push_back(std::move(f));
    return *fields_.back();
}

Field &ClientDataSet::AddLookupField(const QString &name, FieldType type, int size, ClientDataSet &lookup,
                                     const QString &keyFields, const QString &lookupKeyFields,
                                     const QString &resultField)
{
    Field &f = AddField(name, FieldKind::Lookup, type, size);
    f.LookupDataSet = &lookup;
    f.KeyFields = keyFields;
    f.LookupKeyFields = lookupKeyFields;
    f.LookupResultField = resultField;
    return f;
}

Field *ClientDataSet::FindField(const QString &name) const
{
    // Names are nearly always given as defined; other spellings are
    // compared one by one.
    if (Field *f = byName_.value(name, nullptr))
        return f;
    for (const auto &f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &ClientDataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw DataSetError(QStringLiteral("%1: フィールド '%2' が見つかりません。").arg(objectName(), name));
    return *f;
}

std::vector<Field *> ClientDataSet::Fields() const
{
    std::vector<Field *> r;
    r.reserve(fields_.size());
    for (const auto &f : fields_)
        r.push_back(f.get());
    return r;
}

std::vector<int> ClientDataSet::resolveFields(const QString &names) const
{
    std::vector<int> r;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        r.push_back(FieldByName(n.trimmed()).index_);
    return r;
}

// ---------------------------------------------------------------------------
// Signals

template <class F>
void ClientDataSet::notify(F &&f)
{
    // Inside an undo batch every cursor is reset once at its end, which
    // tells the views everything; nothing needs remembering here.
    if (store_ && store_->batch > 0)
        return;
    if (controlsDisabled_ > 0) {
        pendingChange_ = true;
        return;
    }
    f();
}

void ClientDataSet::DisableControls()
{
    ++controlsDisabled_;
}

void ClientDataSet::EnableControls()
{
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0 && pendingChange_) {
        pendingChange_ = false;
        emit dataSetChanged();
    }
}

// ---------------------------------------------------------------------------
// Store attachment and lifecycle

void ClientDataSet::attach(std::shared_ptr<Store> store)
{
    store_ = std::move(store);
    store_->cursors.push_back(this);
}

void ClientDataSet::detach()
{
    if (!store_)
        return;
    auto &c = store_->cursors;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    store_.reset();
}

void ClientDataSet::requireActive() const
{
    if (!Active())
        throw DataSetError(QStringLiteral("%1: データセットが開かれていません。").arg(objectName()));
}

void ClientDataSet::buildStoreSchema()
{
    for (auto &f : fields_) {
        f->storeCol_ = -1;
        if (f->kind_ == FieldKind::Data || f->kind_ == FieldKind::InternalCalc) {
            f->storeCol_ = static_cast<int>(store_->columns.size());
            store_->columns.push_back({f->name_, f->kind_, f->type_, f->size_, f->Required, f->Flags});
            store_->types.push_back(f->type_);
        }
    }
}

void ClientDataSet::bindParams(fb::Statement &st, const QVariantMap &params) const
{
    QSet<QString> bound;
    for (const QString &name : st.paramNames()) {
        if (bound.contains(name))
            continue;
        bound.insert(name);
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                if (j.key().compare(name, Qt::CaseInsensitive) == 0) {
                    it = j;
                    break;
                }
        }
        if (it == params.constEnd())
            throw DataSetError(QStringLiteral("%1: パラメータ '%2' の値が設定されていません。").arg(objectName(), name));
        st.set(name, it.value());
    }
}

std::vector<int> ClientDataSet::columnSources(const fb::Statement &st)
{
    const std::vector<fb::Column> &cols = st.columns();
    const size_t ncols = store_->columns.size();
    std::vector<int> source(ncols, -1);
    for (const auto &f : fields_) {
        if (f->kind_ != FieldKind::Data)
            continue;
        int rc = -1;
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name == f->name_) {
                rc = static_cast<int>(i);
                break;
            }
        if (rc < 0)
            rc = st.columnIndex(f->name_);
        if (rc < 0)
            throw DataSetError(QStringLiteral("%1: フィールド '%2' が見つかりません。").arg(objectName(), f->name_));
        source[static_cast<size_t>(f->storeCol_)] = rc;
    }
    return source;
}

int ClientDataSet::readRows(fb::Statement &st, const std::vector<int> &source, int limit)
{
    const size_t ncols = store_->columns.size();
    // How each stored column is read, decided once: values go straight from
    // the fetched row into the row's slots, texts decoded into one buffer per row.
    enum class Read { Text, String, Double, Int, Int64, Timestamp, Blob };
    struct Plan {
        size_t col;
        int rc;
        Read read;
    };
    std::vector<Plan> plan;
    bool anyString = false;
    for (size_t c = 0; c < ncols; ++c) {
        const int rc = source[c];
        if (rc < 0)
            continue;
        Read how = Read::Text;
        switch (store_->columns[c].type) {
        case FieldType::WideString:
            how = st.hasUtf8Text(rc) ? Read::Text : Read::String;
            anyString = anyString || how == Read::String;
            break;
        case FieldType::Float:
        case FieldType::Currency:
            how = Read::Double;
            break;
        case FieldType::Integer:
        case FieldType::SmallInt:
            how = Read::Int;
            break;
        case FieldType::LargeInt:
            how = Read::Int64;
            break;
        case FieldType::Timestamp:
            how = Read::Timestamp;
            break;
        case FieldType::Blob:
            how = Read::Blob;
            break;
        }
        plan.push_back({c, rc, how});
    }

    Store &s = *store_;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    std::vector<QChar> text(256);
    int n = static_cast<int>(s.rows.size());
    const int first = n;
    while ((limit < 0 || n - first < limit) && st.fetch()) {
        Row *r = s.newRow();
        r->fromDb = true;
        r->live = true;
        r->hint = n++;
        RowValues &v = r->cells;
        size_t used = 0;
        for (const Plan &p : plan) {
            if (p.read == Read::Text) {
                const QByteArrayView bytes = st.utf8Text(p.rc);
                if (!bytes.data())
                    continue;  // NULL
                const auto need = static_cast<size_t>(utf8.requiredSpace(bytes.size()));
                if (used + need > text.size())
                    text.resize(std::max(text.size() * 2, used + need));
                QChar *start = text.data() + used;
                const auto len = static_cast<size_t>(utf8.appendToBuffer(start, bytes) - start);
                v.setTextSlot(p.col, static_cast<uint32_t>(used), static_cast<uint32_t>(len));
                used += len;
                continue;
            }
            if (p.read == Read::String || st.isNull(p.rc))
                continue;
            switch (p.read) {
            case Read::Text:
            case Read::String:
                break;
            case Read::Double:
                v.setDouble(p.col, st.asDouble(p.rc));
                break;
            case Read::Int:
                v.setInt(p.col, st.asInt(p.rc));
                break;
            case Read::Int64:
                v.setInt(p.col, st.asInt64(p.rc));
                break;
            case Read::Timestamp:
                v.setTimestamp(p.col, st.asTimestamp(p.rc));
                break;
            case Read::Blob:
                v.setBlob(p.col, st.asBlob(p.rc));
                break;
            }
        }
        if (used > 0)
            v.adoptText(QString(text.data(), static_cast<qsizetype>(used)));
        if (anyString) {
            for (const Plan &p : plan)
                if (p.read == Read::String && !st.isNull(p.rc))
                    v.set(p.col, st.asString(p.rc));
        }
        s.rows.push_back(r);
    }
    return n - first;
}

namespace {

// The command limited to rows from..to (1-based) when read in packets.
QString packetCommand(const QString &sql, int size, int from)
{
    if (size <= 0)
        return sql;
    return sql + QStringLiteral(" ROWS %1 TO %2").arg(from).arg(static_cast<qint64>(from) + size - 1);
}

}  // namespace

void ClientDataSet::Open(fb::Connection &conn)
{
    Close();
    isClone_ = false;
    packetSql_ = CommandText;
    packetParams_ = params_;
    packetSize_ = PacketRecords > 0 ? PacketRecords : -1;
    fetched_ = 0;
    allFetched_ = true;
    // A kept cursor runs the command as written and reads it a packet at a
    // time; otherwise each packet is the command limited to its rows.
    const bool keep = KeepCursor && packetSize_ > 0;
    auto owned = std::make_unique<fb::Statement>(conn);
    fb::Statement &st = *owned;
    st.prepare(keep ? CommandText : packetCommand(CommandText, packetSize_, 1));
    bindParams(st, params_);
    if (keep)
        st.openReadOnly();
    else
        st.open();
    const std::vector<fb::Column> &cols = st.columns();

    if (fields_.empty()) {
        for (const fb::Column &c : cols) {
            const FieldType t = typeOfColumn(c);
            AddField(c.name, FieldKind::Data, t, t == FieldType::WideString ? c.charLength * 4 : 0);
        }
    }

    auto store = std::make_shared<Store>();
    attach(store);
    buildStoreSchema();

    QString relation;
    bool oneRelation = true;
    std::vector<int> source;
    try {
        source = columnSources(st);
        for (int rc : source) {
            if (rc < 0)
                continue;
            const QString rel = cols[static_cast<size_t>(rc)].relation;
            if (relation.isEmpty())
                relation = rel;
            else if (rel != relation)
                oneRelation = false;
        }
        fetched_ = readRows(st, source, keep ? packetSize_ : -1);
    } catch (...) {
        detach();
        throw;
    }
    allFetched_ = packetSize_ <= 0 || fetched_ < packetSize_;
    Store &s = *store_;
    if (keep && !allFetched_) {
        cursor_ = std::move(owned);
        cursorSource_ = std::move(source);
    } else {
        st.close();
    }

    if (TableName.isEmpty() && oneRelation)
        TableName = relation;
    conn_ = &conn;
    state_ = DataSetState::Browse;
    modified_ = false;
    pos_ = 0;
    cur_ = s.rows.empty() ? nullptr : s.rows.front();
    bof_ = true;
    eof_ = s.rows.empty();
    try {
        rebuildFilter();
    } catch (...) {
        Close();
        throw;
    }
    settle();
    bof_ = true;
    eof_ = RecordCount() == 0;

    // In-memory values that OnCalcFields fills are kept with the rows.
    const bool internalCalc = std::any_of(fields_.begin(), fields_.end(),
                                          [](const auto &f) { return f->kind_ == FieldKind::InternalCalc; });
    if (OnCalcFields && internalCalc)
        for (Row *r : s.rows)
            calcFor(r);

    notify([this] { emit dataSetChanged(); });
    notify([this] { emit stateChanged(); });
    fire(AfterOpen);
    fire(AfterScroll);
}

int ClientDataSet::readFromCursor(int rows)
{
    if (!cursor_)
        return -1;
    if (!cursor_->isOpen()) {
        cursor_.reset();
        return -1;
    }
    try {
        return readRows(*cursor_, cursorSource_, rows);
    } catch (...) {
        cursor_.reset();
        throw;
    }
}

bool ClientDataSet::FetchNextPacket()
{
    if (!Active() || allFetched_ || !conn_ || isClone_)
        return false;
    Store &s = *store_;
    const int before = static_cast<int>(s.rows.size());
    int n = readFromCursor(packetSize_);
    if (n < 0) {
        fb::Statement st(*conn_);
        st.prepare(packetCommand(packetSql_, packetSize_, fetched_ + 1));
        bindParams(st, packetParams_);
        st.open();
        const std::vector<int> source = columnSources(st);
        n = readRows(st, source);
        st.close();
    }
    fetched_ += n;
    allFetched_ = n < packetSize_;
    if (allFetched_)
        cursor_.reset();
    if (n == 0)
        return false;
    const bool internalCalc = std::any_of(fields_.begin(), fields_.end(),
                                          [](const auto &f) { return f->kind_ == FieldKind::InternalCalc; });
    if (OnCalcFields && internalCalc)
        for (size_t i = static_cast<size_t>(before); i < s.rows.size(); ++i)
            calcFor(s.rows[i]);
    s.version = nextStoreVersion();
    // The new rows stand after the held ones; every cursor over them hears of
    // each, an ordered or filtered one once at the end.
    const std::vector<ClientDataSet *> cursors = s.cursors;
    for (ClientDataSet *c : cursors) {
        if (c->viewActive()) {
            c->viewDirty_ = true;
            c->settle();
            c->notify([c] { emit c->dataSetChanged(); });
            continue;
        }
        for (int i = before; i < before + n; ++i)
            c->onStoreInserted(i, s.rows[static_cast<size_t>(i)], nullptr);
    }
    settle();
    eof_ = false;
    return true;
}

bool ClientDataSet::FetchRows(int rows)
{
    if (!Active() || allFetched_ || rows <= 0)
        return false;
    const int size = packetSize_;
    packetSize_ = rows;
    const bool read = FetchNextPacket();
    packetSize_ = size;
    return read;
}

void ClientDataSet::FetchAll()
{
    if (!Active() || allFetched_)
        return;
    const int size = packetSize_;
    // One read of the rest.
    packetSize_ = std::numeric_limits<int>::max() - fetched_ - 1;
    FetchNextPacket();
    packetSize_ = size;
    allFetched_ = true;
    cursor_.reset();
}

void ClientDataSet::CreateDataSet()
{
    Close();
    isClone_ = false;
    attach(std::make_shared<Store>());
    buildStoreSchema();
    state_ = DataSetState::Browse;
    modified_ = false;
    pos_ = 0;
    cur_ = nullptr;
    bof_ = eof_ = true;
    rebuildFilter();
    notify([this] { emit dataSetChanged(); });
    notify([this] { emit stateChanged(); });
    fire(AfterOpen);
    fire(AfterScroll);
}

void ClientDataSet::Refresh()
{
    requireActive();
    if (!conn_ || isClone_)
        throw DataSetError(QStringLiteral("%1: このデータセットは再読込できません。").arg(objectName()));
    if (ChangeCount() > 0)
        throw DataSetError(QStringLiteral("%1: 保存されていない変更があるため再読込できません。").arg(objectName()));
    const int rec = RecNo();
    Open(*conn_);
    if (rec > 1 && RecordCount() > 0)
        SetRecNo(std::min(rec, RecordCount()));
}

void ClientDataSet::Close()
{
    cursor_.reset();
    if (!Active())
        return;
    editRow_ = nullptr;
    phantom_.reset();
    insBefore_ = nullptr;
    buf_.clear();
    mod_.clear();
    detach();
    state_ = DataSetState::Inactive;
    modified_ = false;
    cur_ = nullptr;
    pos_ = 0;
    view_.clear();
    viewDirty_ = true;
    filter_.reset();
    bof_ = eof_ = true;
    fetched_ = 0;
    allFetched_ = true;
    notify([this] { emit dataSetChanged(); });
    notify([this] { emit stateChanged(); });
    fire(AfterClose);
}

void ClientDataSet::CloneCursor(ClientDataSet &source, bool reset, bool keepSettings)
{
    source.requireActive();
    if (&source == this)
        return;
    source.settle();
    Close();
    fields_.clear();
    byName_.clear();
    calcCount_ = 0;
    const auto &cols = source.store_->columns;
    for (size_t i = 0; i < cols.size(); ++i) {
        const StoreColumn &c = cols[i];
        auto f = std::unique_ptr<Field>(new Field(this, c.name, c.kind, c.type, c.size));
        f->index_ = static_cast<int>(fields_.size());
        f->storeCol_ = static_cast<int>(i);
        f->Required = c.required;
        f->Flags = c.flags;
        byName_.insert(f->name_, f.get());
        fields_.push_back(std::move(f));
    }
    isClone_ = true;
    TableName = source.TableName;
    Mode = source.Mode;
    conn_ = source.conn_;
    attach(source.store_);
    state_ = DataSetState::Browse;
    modified_ = false;
    if (!keepSettings) {
        filterText_ = reset ? QString() : source.filterText_;
        filtered_ = reset ? false : source.filtered_;
    }
    rebuildFilter();
    const std::vector<Row *> &v = view();
    pos_ = 0;
    cur_ = v.empty() ? nullptr : v.front();
    Row *srcRow = source.state_ == DataSetState::Insert ? nullptr : source.cur_;
    if (!reset && srcRow) {
        cur_ = srcRow;
        settle();
    }
    bof_ = pos_ == 0;
    eof_ = v.empty();
    notify([this] { emit dataSetChanged(); });
    notify([this] { emit stateChanged(); });
}

// ---------------------------------------------------------------------------
// Field values

QVariant ClientDataSet::readField(const Field &f) const
{
    if (!Active())
        return QVariant();
    switch (f.kind_) {
    case FieldKind::Data:
    case FieldKind::InternalCalc: {
        const auto c = static_cast<size_t>(f.storeCol_);
        if (scopeRow_)
            return scopeRow_->cells.get(c);
        if (state_ == DataSetState::Edit)
            return mod_[c] ? buf_[c] : editRow_->cells.get(c);
        if (state_ == DataSetState::Insert)
            return phantom_->cells.get(c);
        settle();
        return cur_ ? cur_->cells.get(c) : QVariant();
    }
    case FieldKind::Calculated: {
        const auto k = static_cast<size_t>(f.calcCol_);
        if (calcOut_)
            return (*calcOut_)[k];
        if (scopeRow_)
            return calcFor(scopeRow_)[k];
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
            return k < editCalc_.size() ? editCalc_[k] : QVariant();
        settle();
        return cur_ ? calcFor(cur_)[k] : QVariant();
    }
    case FieldKind::Lookup:
        return lookupValue(f);
    }
    return QVariant();
}

uint64_t ClientDataSet::ChangeStamp() const
{
    return Active() && store_ ? store_->version : 0;
}

bool ClientDataSet::RecordFromDatabase() const
{
    if (!Active() || state_ == DataSetState::Insert)
        return false;
    const Row *row = state_ == DataSetState::Edit ? editRow_ : cur_;
    return row && row->fromDb;
}

QVariant ClientDataSet::readOld(const Field &f) const
{
    if (!Active() || f.storeCol_ < 0)
        return QVariant();
    const auto c = static_cast<size_t>(f.storeCol_);
    Row *row = scopeRow_;
    if (!row) {
        if (state_ == DataSetState::Insert)
            return QVariant();
        row = state_ == DataSetState::Edit ? editRow_ : cur_;
    }
    if (!row)
        return QVariant();
    return row->orig.empty() ? row->cells.get(c) : row->orig.get(c);
}

const std::vector<QVariant> &ClientDataSet::calcFor(Row *row) const
{
    if (!row->calcValid || row->calc.size() != static_cast<size_t>(calcCount_)) {
        row->calcValid = true;
        computeCalc(row, row->calc);
    }
    return row->calc;
}

void ClientDataSet::computeCalc(Row *row, std::vector<QVariant> &out) const
{
    out.assign(static_cast<size_t>(calcCount_), QVariant());
    if (!OnCalcFields)
        return;
    Scope s(this, row, &out, true);
    OnCalcFields(const_cast<ClientDataSet &>(*this));
}

void ClientDataSet::recalcEditBuffer()
{
    editCalc_.assign(static_cast<size_t>(calcCount_), QVariant());
    if (!OnCalcFields)
        return;
    Scope s(this, nullptr, &editCalc_, true);
    OnCalcFields(*this);
}

const ClientDataSet *ClientDataSet::calcOwner() const
{
    if (OnCalcFields)
        return this;
    if (!store_)
        return nullptr;
    for (const ClientDataSet *c : store_->cursors)
        if (c->OnCalcFields)
            return c;
    return nullptr;
}

void ClientDataSet::recalcRow(Row *row) const
{
    row->calcValid = false;
    if (const ClientDataSet *owner = calcOwner())
        owner->calcFor(row);
}

void ClientDataSet::RecalcFields()
{
    if (!Active())
        return;
    const ClientDataSet *owner = calcOwner();
    if (!owner)
        return;
    Store &s = *store_;
    std::vector<size_t> kept;
    for (size_t c = 0; c < s.columns.size(); ++c)
        if (s.columns[c].kind == FieldKind::InternalCalc)
            kept.push_back(c);
    std::vector<Row *> changed;
    std::vector<QVariant> before(kept.size());
    for (Row *r : s.rows) {
        for (size_t i = 0; i < kept.size(); ++i)
            before[i] = r->cells.get(kept[i]);
        r->calcValid = false;
        owner->calcFor(r);
        for (size_t i = 0; i < kept.size(); ++i)
            if (!sameValue(before[i], r->cells.get(kept[i]))) {
                changed.push_back(r);
                break;
            }
    }
    const std::vector<ClientDataSet *> cursors = s.cursors;
    for (Row *r : changed)
        for (ClientDataSet *c : cursors)
            c->onStoreUpdated(r, nullptr);
}

void ClientDataSet::InvalidateCalcFields()
{
    if (!Active())
        return;
    for (Row *r : store_->rows)
        r->calcValid = false;
    notify([this] { emit dataSetChanged(); });
}

QVariant ClientDataSet::lookupValue(const Field &f) const
{
    ClientDataSet *l = f.LookupDataSet;
    if (!l || !l->Active())
        return QVariant();
    QVariantList keys;
    for (const QString &n : f.KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QVariant v = readField(FieldByName(n.trimmed()));
        if (isNullValue(v))
            return QVariant();
        keys.push_back(v);
    }
    if (keys.isEmpty())
        return QVariant();
    return l->Lookup(f.LookupKeyFields, keys.size() == 1 ? keys.front() : QVariant(keys), f.LookupResultField);
}

void ClientDataSet::writeField(Field &f, const QVariant &v)
{
    requireActive();
    if (f.kind_ == FieldKind::Lookup)
        throw DataSetError(QStringLiteral("フィールド '%1' は変更できません。").arg(f.name_));
    if (inCalc_) {
        if (f.kind_ == FieldKind::Calculated) {
            (*calcOut_)[static_cast<size_t>(f.calcCol_)] = v;
            return;
        }
        if (f.kind_ == FieldKind::InternalCalc) {
            const auto c = static_cast<size_t>(f.storeCol_);
            if (scopeRow_)
                scopeRow_->cells.set(c, v);
            else if (state_ == DataSetState::Edit) {
                buf_[c] = v;
                mod_[c] = 1;
            } else if (state_ == DataSetState::Insert)
                phantom_->cells.set(c, v);
            return;
        }
        throw DataSetError(QStringLiteral("フィールド '%1' は計算中に変更できません。").arg(f.name_));
    }
    if (scopeRow_ || (state_ != DataSetState::Edit && state_ != DataSetState::Insert))
        throw DataSetError(notEditing());

    if (f.kind_ == FieldKind::Calculated) {
        editCalc_.resize(static_cast<size_t>(calcCount_));
        editCalc_[static_cast<size_t>(f.calcCol_)] = v;
    } else {
        const auto c = static_cast<size_t>(f.storeCol_);
        if (state_ == DataSetState::Edit) {
            buf_[c] = v;
            mod_[c] = 1;
        } else {
            phantom_->cells.set(c, v);
        }
        modified_ = true;
        if (f.kind_ == FieldKind::Data)
            recalcEditBuffer();
    }
    Field *fp = &f;
    notify([this, fp] { emit fieldChanged(fp); });
    const int row = pos_;
    notify([this, row] { emit rowChanged(row); });
    if (f.OnChange)
        f.OnChange(f);
}

// ---------------------------------------------------------------------------
// View and position

bool ClientDataSet::filterActive() const
{
    return filtered_ && filter_ && !filter_->isEmpty();
}

void ClientDataSet::rebuildFilter()
{
    filter_.reset();
    ++filterGen_;
    viewDirty_ = true;
    if (!Active() || filterText_.trimmed().isEmpty())
        return;
    filter_ = FilterExpr::parse(filterText_, [this](const QString &name) {
        Field *f = FindField(name);
        return f ? f->index_ : -1;
    });
}

bool ClientDataSet::rowMatches(Row *row) const
{
    Scope s(this, row, nullptr, false);
    return filter_->matches([this](int fi) { return readField(*fields_[static_cast<size_t>(fi)]); });
}

void ClientDataSet::ensureView() const
{
    if (!viewDirty_)
        return;
    view_.clear();
    if (filterActive()) {
        for (Row *r : store_->rows)
            if (rowMatches(r))
                view_.push_back(r);
    } else {
        view_ = store_->rows;
    }
    if (orderActive())
        sortView();
    viewDirty_ = false;
}

namespace {

// NULL before every value; numbers by value, texts by code unit, anything
// else by its text.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.userType() == qMetaTypeId<Money>() && b.userType() == qMetaTypeId<Money>()) {
        const Money x = a.value<Money>(), y = b.value<Money>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return QString::compare(a.toString(), b.toString());
}

}  // namespace

void ClientDataSet::sortView() const
{
    std::vector<int> cols;
    for (const QString &n : indexFields_) {
        const Field *f = FindField(n);
        if (!f || (f->kind_ != FieldKind::Data && f->kind_ != FieldKind::InternalCalc))
            throw DataSetError(QStringLiteral("%1: 並び順の列 %2 がありません。").arg(objectName(), n));
        cols.push_back(f->storeCol_);
    }
    std::stable_sort(view_.begin(), view_.end(), [&cols](Row *a, Row *b) {
        for (int c : cols) {
            const int r = compareValues(a->cells.get(static_cast<size_t>(c)), b->cells.get(static_cast<size_t>(c)));
            if (r != 0)
                return r < 0;
        }
        return false;
    });
}

void ClientDataSet::SetIndexFieldNames(const QString &names)
{
    QStringList fields;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << n.trimmed();
    if (!Active()) {
        indexFields_ = fields;
        return;
    }
    CheckBrowseMode();
    settle();
    Row *before = cur_;
    const QStringList old = indexFields_;
    indexFields_ = fields;
    viewDirty_ = true;
    try {
        view();
    } catch (...) {
        indexFields_ = old;
        viewDirty_ = true;
        throw;
    }
    settle();
    notify([this] { emit dataSetChanged(); });
    afterRowChange(before);
}

const std::vector<Row *> &ClientDataSet::view() const
{
    if (!viewActive())
        return store_->rows;
    ensureView();
    return view_;
}

void ClientDataSet::settle() const
{
    if (!Active())
        return;
    const std::vector<Row *> &v = view();
    const int n = static_cast<int>(v.size());
    auto find = [&](Row *r) -> int {
        if (!viewActive())
            return store_->indexOf(r);
        auto it = std::find(v.begin(), v.end(), r);
        return it == v.end() ? -1 : static_cast<int>(it - v.begin());
    };
    if (state_ == DataSetState::Insert) {
        if (!insBefore_) {
            pos_ = n;
            return;
        }
        if (pos_ < n && v[static_cast<size_t>(pos_)] == insBefore_)
            return;
        const int i = find(insBefore_);
        pos_ = i < 0 ? std::min(pos_, n) : i;
        return;
    }
    if (cur_ && pos_ >= 0 && pos_ < n && v[static_cast<size_t>(pos_)] == cur_)
        return;
    if (cur_) {
        const int i = find(cur_);
        if (i >= 0) {
            pos_ = i;
            return;
        }
    }
    if (n == 0) {
        cur_ = nullptr;
        pos_ = 0;
    } else {
        pos_ = std::clamp(pos_, 0, n - 1);
        cur_ = v[static_cast<size_t>(pos_)];
    }
}

int ClientDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return static_cast<int>(view().size());
}

int ClientDataSet::visibleCount() const
{
    return RecordCount() + (state_ == DataSetState::Insert ? 1 : 0);
}

Row *ClientDataSet::visibleRow(int i) const
{
    settle();
    const std::vector<Row *> &v = view();
    if (state_ == DataSetState::Insert) {
        if (i == pos_)
            return phantom_.get();
        if (i > pos_)
            --i;
    }
    if (i < 0 || i >= static_cast<int>(v.size()))
        return nullptr;
    return v[static_cast<size_t>(i)];
}

int ClientDataSet::RecNo() const
{
    if (!Active())
        return 0;
    settle();
    if (state_ == DataSetState::Insert)
        return pos_ + 1;
    return cur_ ? pos_ + 1 : 0;
}

int ClientDataSet::VisibleRowCount() const
{
    return Active() ? visibleCount() : 0;
}

int ClientDataSet::CurrentVisibleRow() const
{
    if (!Active())
        return -1;
    settle();
    if (state_ == DataSetState::Insert)
        return pos_;
    return cur_ ? pos_ : -1;
}

QVariant ClientDataSet::VisibleValue(int row, int fieldIndex) const
{
    if (!Active() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    Row *r = visibleRow(row);
    if (!r)
        return QVariant();
    const Field &f = *fields_[static_cast<size_t>(fieldIndex)];
    QVariant v;
    if (r == phantom_.get() || (state_ == DataSetState::Edit && r == editRow_)) {
        Scope s(this, nullptr, nullptr, false);
        v = readField(f);
    } else {
        Scope s(this, r, nullptr, false);
        v = readField(f);
    }
    return isNullValue(v) ? QVariant() : v;
}

QString ClientDataSet::VisibleText(int row, int fieldIndex) const
{
    if (!Active() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QString();
    Row *r = visibleRow(row);
    if (!r)
        return QString();
    const Field &f = *fields_[static_cast<size_t>(fieldIndex)];
    if (r == phantom_.get() || (state_ == DataSetState::Edit && r == editRow_)) {
        Scope s(this, nullptr, nullptr, false);
        return f.DisplayText();
    }
    Scope s(this, r, nullptr, false);
    return f.DisplayText();
}

void ClientDataSet::afterRowChange(Row *before)
{
    if (cur_ == before)
        return;
    if (cur_)
        cur_->calcValid = false;  // calculated values are computed afresh on each fetch
    notify([this] { emit currentChanged(); });
    fire(AfterScroll);
}

void ClientDataSet::moveTo(int pos)
{
    Row *before = cur_;
    const std::vector<Row *> &v = view();
    if (!v.empty()) {
        pos_ = std::clamp(pos, 0, static_cast<int>(v.size()) - 1);
        cur_ = v[static_cast<size_t>(pos_)];
    }
    afterRowChange(before);
}

void ClientDataSet::First()
{
    requireActive();
    CheckBrowseMode();
    settle();
    bof_ = true;
    eof_ = RecordCount() == 0;
    moveTo(0);
}

void ClientDataSet::Last()
{
    requireActive();
    CheckBrowseMode();
    FetchAll();
    settle();
    eof_ = true;
    bof_ = RecordCount() == 0;
    moveTo(RecordCount() - 1);
}

void ClientDataSet::Next()
{
    requireActive();
    CheckBrowseMode();
    settle();
    if (RecordCount() > 0 && pos_ >= RecordCount() - 1)
        FetchNextPacket();
    const int n = RecordCount();
    if (n == 0 || pos_ >= n - 1) {
        eof_ = true;
        bof_ = n == 0;
        return;
    }
    bof_ = eof_ = false;
    moveTo(pos_ + 1);
}

void ClientDataSet::Prior()
{
    requireActive();
    CheckBrowseMode();
    settle();
    const int n = RecordCount();
    if (n == 0 || pos_ <= 0) {
        bof_ = true;
        eof_ = n == 0;
        return;
    }
    bof_ = eof_ = false;
    moveTo(pos_ - 1);
}

void ClientDataSet::SetRecNo(int recNo)
{
    requireActive();
    CheckBrowseMode();
    settle();
    const int n = RecordCount();
    if (n == 0)
        return;
    bof_ = eof_ = false;
    moveTo(std::clamp(recNo, 1, n) - 1);
}

bool ClientDataSet::rowHasKeys(Row *row, const std::vector<int> &fields, const QVariantList &values,
                               int options) const
{
    Scope s(this, row, nullptr, false);
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field &f = *fields_[static_cast<size_t>(fields[i])];
        const QVariant rv = readField(f);
        const QVariant &want = values[static_cast<qsizetype>(i)];
        if (isNullValue(want) || isNullValue(rv)) {
            if (isNullValue(want) != isNullValue(rv))
                return false;
            continue;
        }
        if (f.type_ == FieldType::WideString) {
            const QString a = rv.toString(), b = want.toString();
            const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const bool ok = (options & LocatePartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            if (!ok)
                return false;
        } else if (!sameValue(rv, want)) {
            return false;
        }
    }
    return true;
}

namespace {
QVariantList keyList(const QVariant &values, size_t count)
{
    if (count > 1 || values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}
}  // namespace

bool ClientDataSet::isWholeKey(const std::vector<int> &fields) const
{
    size_t keys = 0;
    for (const auto &f : fields_)
        if (f->kind_ == FieldKind::Data && f->Flags.inKey)
            ++keys;
    if (keys == 0 || keys != fields.size())
        return false;
    for (int i : fields) {
        const Field &f = *fields_[static_cast<size_t>(i)];
        if (f.kind_ != FieldKind::Data || !f.Flags.inKey)
            return false;
    }
    return true;
}

bool ClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, int options)
{
    requireActive();
    CheckBrowseMode();
    settle();
    const std::vector<int> fs = resolveFields(keyFields);
    QVariantList vals = keyList(keyValues, fs.size());
    if (static_cast<size_t>(vals.size()) != fs.size())
        throw DataSetError(QStringLiteral("検索値の数がフィールドの数と一致しません。"));
    for (size_t i = 0; i < fs.size(); ++i) {
        const Field &f = *fields_[static_cast<size_t>(fs[i])];
        if (f.type_ != FieldType::WideString)
            vals[static_cast<qsizetype>(i)] = f.coerce(vals[static_cast<qsizetype>(i)]);
    }
    const std::vector<Row *> &v = view();
    // The key the rows are saved by names one row at most: when the current
    // row has the values, it is that row.
    if (options == 0 && cur_ && pos_ >= 0 && static_cast<size_t>(pos_) < v.size() &&
        v[static_cast<size_t>(pos_)] == cur_ && isWholeKey(fs) && rowHasKeys(cur_, fs, vals, options)) {
        bof_ = eof_ = false;
        moveTo(pos_);
        return true;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        if (rowHasKeys(v[i], fs, vals, options)) {
            bof_ = eof_ = false;
            moveTo(static_cast<int>(i));
            return true;
        }
    }
    if (!allFetched_) {
        FetchAll();
        return Locate(keyFields, keyValues, options);
    }
    return false;
}

QVariant ClientDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    requireActive();
    const std::vector<int> fs = resolveFields(keyFields);
    const std::vector<int> rs = resolveFields(resultFields);
    QVariantList vals = keyList(keyValues, fs.size());
    if (static_cast<size_t>(vals.size()) != fs.size())
        throw DataSetError(QStringLiteral("検索値の数がフィールドの数と一致しません。"));
    for (size_t i = 0; i < fs.size(); ++i) {
        const Field &f = *fields_[static_cast<size_t>(fs[i])];
        if (f.type_ != FieldType::WideString)
            vals[static_cast<qsizetype>(i)] = f.coerce(vals[static_cast<qsizetype>(i)]);
    }
    for (Row *r : view()) {
        if (!rowHasKeys(r, fs, vals, 0))
            continue;
        Scope s(this, r, nullptr, false);
        if (rs.size() == 1) {
            const QVariant v = readField(*fields_[static_cast<size_t>(rs.front())]);
            return isNullValue(v) ? QVariant() : v;
        }
        QVariantList out;
        for (int ri : rs) {
            const QVariant v = readField(*fields_[static_cast<size_t>(ri)]);
            out.push_back(isNullValue(v) ? QVariant() : v);
        }
        return out;
    }
    return QVariant();
}

// ---------------------------------------------------------------------------
// Editing

void ClientDataSet::setState(DataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    notify([this] { emit stateChanged(); });
}

void ClientDataSet::discardEdit()
{
    editRow_ = nullptr;
    std::fill(mod_.begin(), mod_.end(), 0);
    phantom_.reset();
    insBefore_ = nullptr;
    modified_ = false;
    setState(DataSetState::Browse);
}

void ClientDataSet::CheckBrowseMode()
{
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        Post();
    else
        Cancel();
}

void ClientDataSet::Edit()
{
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    settle();
    if (!cur_) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    if (state_ != DataSetState::Browse)
        return;
    settle();
    if (!cur_)
        return;
    const size_t n = store_->columns.size();
    editRow_ = cur_;
    buf_.assign(n, QVariant());
    mod_.assign(n, 0);
    editCalc_ = calcCount_ ? calcFor(cur_) : std::vector<QVariant>();
    modified_ = false;
    setState(DataSetState::Edit);
    fire(AfterEdit);
}

void ClientDataSet::Insert()
{
    beginInsert(false);
}

void ClientDataSet::Append()
{
    beginInsert(true);
}

void ClientDataSet::beginInsert(bool append)
{
    requireActive();
    CheckBrowseMode();
    fire(BeforeInsert);
    if (state_ != DataSetState::Browse)
        return;
    settle();
    phantom_ = std::make_unique<Row>();
    store_->initValues(phantom_->cells);
    const int n = RecordCount();
    if (append || !cur_) {
        insBefore_ = nullptr;
        pos_ = n;
    } else {
        insBefore_ = cur_;
    }
    editCalc_.assign(static_cast<size_t>(calcCount_), QVariant());
    modified_ = false;
    state_ = DataSetState::Insert;
    const int at = pos_;
    notify([this, at] { emit rowInserted(at); });
    notify([this] { emit stateChanged(); });
    try {
        recalcEditBuffer();
        fire(OnNewRecord);
    } catch (...) {
        if (state_ == DataSetState::Insert) {
            const int p = pos_;
            discardEdit();
            notify([this, p] { emit rowRemoved(p); });
            settle();
        }
        throw;
    }
    modified_ = false;
    bof_ = eof_ = false;
    fire(AfterInsert);
    notify([this] { emit currentChanged(); });
    fire(AfterScroll);
}

void ClientDataSet::Post()
{
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    fire(BeforePost);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;  // a handler has posted already
    for (const auto &f : fields_) {
        if (f->Required && f->kind_ == FieldKind::Data && isNullValue(readField(*f)))
            throw DataSetError(QStringLiteral("フィールド '%1' には値が必要です。")
                                   .arg(f->DisplayLabel.isEmpty() ? f->name_ : f->DisplayLabel));
    }
    Store &s = *store_;
    if (state_ == DataSetState::Edit) {
        Row *row = editRow_;
        LogEntry e{LogEntry::Modify, row, -1, {}, !row->orig.empty()};
        for (size_t c = 0; c < mod_.size(); ++c) {
            if (!mod_[c])
                continue;
            QVariant now = row->cells.get(c);
            if (!sameValue(buf_[c], now))
                e.before.emplace_back(static_cast<int>(c), std::move(now));
        }
        const bool changed = !e.before.empty();
        if (changed) {
            if (!e.hadOrig && row->fromDb)
                row->orig = row->cells;
            for (const auto &b : e.before)
                row->cells.set(static_cast<size_t>(b.first), buf_[static_cast<size_t>(b.first)]);
            s.log.push_back(std::move(e));
            s.version = nextStoreVersion();
        }
        editRow_ = nullptr;
        std::fill(mod_.begin(), mod_.end(), 0);
        modified_ = false;
        row->calcValid = false;
        setState(DataSetState::Browse);
        if (changed) {
            const std::vector<ClientDataSet *> cursors = s.cursors;
            for (ClientDataSet *c : cursors)
                c->onStoreUpdated(row, this);
        }
        // Through a clone too: the handler of the rows' own dataset.
        recalcRow(row);
    } else {
        Row *row = phantom_.get();
        int idx = insBefore_ ? s.indexOf(insBefore_) : -1;
        if (idx < 0)
            idx = static_cast<int>(s.rows.size());
        s.owned.push_back(std::move(phantom_));
        row->live = true;
        row->fromDb = false;
        row->hint = idx;
        row->calcValid = false;
        s.rows.insert(s.rows.begin() + idx, row);
        s.log.push_back({LogEntry::Insert, row, idx, {}, false});
        s.version = nextStoreVersion();
        insBefore_ = nullptr;
        modified_ = false;
        cur_ = row;
        state_ = DataSetState::Browse;
        const std::vector<ClientDataSet *> cursors = s.cursors;
        for (ClientDataSet *c : cursors)
            c->onStoreInserted(idx, row, this);
        notify([this] { emit stateChanged(); });
        recalcRow(row);
    }
    fire(AfterPost);
}

void ClientDataSet::Cancel()
{
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    fire(BeforeCancel);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    const bool wasInsert = state_ == DataSetState::Insert;
    const bool appended = wasInsert && !insBefore_;
    const int p = pos_;
    discardEdit();
    if (wasInsert) {
        notify([this, p] { emit rowRemoved(p); });
        const int n = RecordCount();
        if (appended && n > 0) {
            pos_ = n - 1;
            cur_ = view()[static_cast<size_t>(pos_)];
        }
        settle();
    } else {
        const int row = pos_;
        notify([this, row] { emit rowChanged(row); });
    }
    fire(AfterCancel);
    if (wasInsert) {
        if (cur_)
            cur_->calcValid = false;
        notify([this] { emit currentChanged(); });
        fire(AfterScroll);
    }
}

void ClientDataSet::Delete()
{
    requireActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    settle();
    if (!cur_)
        throw DataSetError(QStringLiteral("空のデータセットでは実行できません。"));
    fire(BeforeDelete);
    if (state_ == DataSetState::Edit)
        discardEdit();
    settle();
    if (!cur_)
        return;
    Store &s = *store_;
    Row *row = cur_;
    const bool wasLast = pos_ == RecordCount() - 1;
    const int idx = s.indexOf(row);
    s.rows.erase(s.rows.begin() + idx);
    row->live = false;
    s.log.push_back({LogEntry::Delete, row, idx, {}, false});
    s.version = nextStoreVersion();
    const std::vector<ClientDataSet *> cursors = s.cursors;
    for (ClientDataSet *c : cursors)
        c->onStoreRemoved(idx, row, this);
    settle();
    const int n = RecordCount();
    eof_ = n == 0 || wasLast;
    bof_ = n == 0;
    fire(AfterDelete);
    if (cur_)
        cur_->calcValid = false;
    notify([this] { emit currentChanged(); });
    fire(AfterScroll);
}

// ---------------------------------------------------------------------------
// Notifications from the shared rows

int ClientDataSet::filteredViewPlace(int idx, Row *row) const
{
    if (orderActive() || viewDirty_ || store_->batch != 0 || store_->bulk)
        return -2;
    if (!rowMatches(row))
        return -1;
    // The nearest row before it that the view holds; a long run of rows the
    // filter leaves out is cheaper to test all at once.
    constexpr int kLookBack = 64;
    for (int k = idx - 1; k >= 0; --k) {
        if (idx - k > kLookBack)
            return -2;
        Row *before = store_->rowAt(k);
        if (!rowMatches(before))
            continue;
        for (size_t v = view_.size(); v-- > 0;)
            if (view_[v] == before)
                return static_cast<int>(v) + 1;
        return -2;
    }
    return 0;
}

void ClientDataSet::onStoreInserted(int idx, Row *row, ClientDataSet *origin)
{
    const bool own = origin == this && cur_ == row;  // own insert posted: the new row was already shown
    // A filtered view in store order takes the new row in its place (or
    // leaves it out) without testing every row again.
    if (const int place = filterActive() ? filteredViewPlace(idx, row) : -2; place >= 0) {
        view_.insert(view_.begin() + place, row);
        rowTaken(place, row, own);
        return;
    } else if (place == -1 && !own) {
        return;
    }
    if (viewActive()) {
        viewDirty_ = true;
        if (store_->batch == 0) {
            settle();
            notify([this] { emit dataSetChanged(); });
        }
        return;
    }
    rowTaken(idx, row, own);
}

void ClientDataSet::rowTaken(int vis, Row *row, bool own)
{
    if (own) {
        const bool shownThere = pos_ == vis || !viewActive();
        pos_ = vis;
        if (shownThere)
            notify([this, vis] { emit rowChanged(vis); });
        else
            notify([this] { emit dataSetChanged(); });
        return;
    }
    const int place = vis;
    if (state_ == DataSetState::Insert) {
        if (place <= pos_)
            ++pos_;
        else
            ++vis;
    } else if (!cur_) {
        cur_ = row;
        pos_ = place;
    } else if (place <= pos_) {
        ++pos_;
    }
    notify([this, vis] { emit rowInserted(vis); });
}

void ClientDataSet::onStoreRemoved(int idx, Row *row, ClientDataSet *origin)
{
    (void)origin;
    if (state_ == DataSetState::Edit && editRow_ == row) {
        discardEdit();
        notify([this] { emit stateChanged(); });
    }
    if (state_ == DataSetState::Insert && insBefore_ == row)
        insBefore_ = idx < store_->rowCount() ? store_->rowAt(idx) : nullptr;
    if (viewActive()) {
        viewDirty_ = true;
        if (cur_ == row)
            cur_ = nullptr;  // settle keeps the index: the next row becomes current
        if (store_->batch == 0) {
            settle();
            notify([this] { emit dataSetChanged(); });
        }
        return;
    }
    int vis = idx;
    bool currentMoved = false;
    if (state_ == DataSetState::Insert) {
        if (idx < pos_)
            --pos_;
        else
            ++vis;
        if (cur_ == row)
            cur_ = insBefore_;
    } else if (idx < pos_) {
        --pos_;
    } else if (cur_ == row) {
        const int n = store_->rowCount();
        if (n == 0) {
            cur_ = nullptr;
            pos_ = 0;
        } else {
            pos_ = std::min(pos_, n - 1);
            cur_ = store_->rowAt(pos_);
        }
        currentMoved = true;
    }
    notify([this, vis] { emit rowRemoved(vis); });
    if (currentMoved && origin != this)
        notify([this] { emit currentChanged(); });
}

void ClientDataSet::onStoreUpdated(Row *row, ClientDataSet *origin)
{
    (void)origin;
    row->calcValid = false;
    if (orderActive()) {
        // The row may take another place.
        viewDirty_ = true;
        settle();
        notify([this] { emit dataSetChanged(); });
        return;
    }
    if (filterActive()) {
        const bool nowIn = rowMatches(row);
        if (!viewDirty_) {
            auto it = std::find(view_.begin(), view_.end(), row);
            if (it != view_.end() && nowIn) {
                int vis = static_cast<int>(it - view_.begin());
                if (state_ == DataSetState::Insert && vis >= pos_)
                    ++vis;
                notify([this, vis] { emit rowChanged(vis); });
                return;
            }
            if (it == view_.end() && !nowIn)
                return;
        }
        viewDirty_ = true;
        settle();
        notify([this] { emit dataSetChanged(); });
        return;
    }
    int vis = store_->indexOf(row);
    if (vis < 0)
        return;
    if (state_ == DataSetState::Insert && vis >= pos_)
        ++vis;
    notify([this, vis] { emit rowChanged(vis); });
}

void ClientDataSet::onStoreReset()
{
    viewDirty_ = true;
    settle();
    notify([this] { emit dataSetChanged(); });
}

// ---------------------------------------------------------------------------
// Filter

void ClientDataSet::SetFilter(const QString &text)
{
    if (!Active()) {
        filterText_ = text;
        return;
    }
    CheckBrowseMode();
    settle();
    Row *before = cur_;
    auto old = std::move(filter_);
    const QString oldText = filterText_;
    filterText_ = text;
    try {
        rebuildFilter();
    } catch (...) {
        filterText_ = oldText;
        filter_ = std::move(old);
        throw;
    }
    settle();
    notify([this] { emit dataSetChanged(); });
    afterRowChange(before);
}

void ClientDataSet::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    if (!Active()) {
        filtered_ = on;
        return;
    }
    CheckBrowseMode();
    settle();
    Row *before = cur_;
    filtered_ = on;
    ++filterGen_;
    viewDirty_ = true;
    settle();
    notify([this] { emit dataSetChanged(); });
    afterRowChange(before);
}

// ---------------------------------------------------------------------------
// Aggregates

void ClientDataSet::AddAggregate(const QString &name, const QString &expression)
{
    auto a = std::make_unique<Aggregate>();
    a->name = name;
    a->expression = expression;
    a->parse();
    for (auto &x : aggregates_)
        if (x->name.compare(name, Qt::CaseInsensitive) == 0) {
            x = std::move(a);
            return;
        }
    aggregates_.push_back(std::move(a));
}

void ClientDataSet::SetAggregateDisplayFormat(const QString &name, const QString &format)
{
    for (const auto &x : aggregates_)
        if (x->name.compare(name, Qt::CaseInsensitive) == 0) {
            x->displayFormat = format;
            return;
        }
    throw DataSetError(QStringLiteral("集計 '%1' が見つかりません。").arg(name));
}

QString ClientDataSet::AggregateText(const QString &name) const
{
    const QVariant v = AggregateValue(name);
    if (v.isNull())
        return QString();
    for (const auto &x : aggregates_)
        if (x->name.compare(name, Qt::CaseInsensitive) == 0 && !x->displayFormat.isEmpty())
            return FormatFloat(x->displayFormat, v.toDouble());
    return v.toString();
}

QVariant ClientDataSet::AggregateValue(const QString &name) const
{
    const Aggregate *agg = nullptr;
    for (const auto &x : aggregates_)
        if (x->name.compare(name, Qt::CaseInsensitive) == 0)
            agg = x.get();
    if (!agg)
        throw DataSetError(QStringLiteral("集計 '%1' が見つかりません。").arg(name));
    if (!AggregatesActive || !Active())
        return QVariant();
    if (agg->valid && agg->store == store_.get() && agg->version == store_->version && agg->filterGen == filterGen_)
        return agg->value;

    const std::vector<Row *> &rows = view();
    std::function<std::optional<double>(int)> eval = [&](int n) -> std::optional<double> {
        const Aggregate::Node &node = agg->nodes[static_cast<size_t>(n)];
        switch (node.op) {
        case 'n':
            return node.num;
        case 's': {
            const Field &f = FieldByName(node.field);
            // Exact in four decimals; a sum beyond the range of amounts
            // throws rather than wrap.
            Money sum;
            bool any = false;
            for (Row *r : rows) {
                Scope s(this, r, nullptr, false);
                const QVariant v = readField(f);
                if (isNullValue(v))
                    continue;
                sum += Money::fromDouble(v.toDouble());
                any = true;
            }
            if (!any)
                return std::nullopt;
            return sum.toDouble();
        }
        default: {
            const std::optional<double> a = eval(node.a), b = eval(node.b);
            if (!a || !b)
                return std::nullopt;
            switch (node.op) {
            case '+':
                return *a + *b;
            case '-':
                return *a - *b;
            case '*':
                return *a * *b;
            default:
                if (*b == 0)
                    return std::nullopt;
                return *a / *b;
            }
        }
        }
    };
    const std::optional<double> r = eval(agg->root);
    agg->value = r ? QVariant(*r) : QVariant();
    agg->store = store_.get();
    agg->version = store_->version;
    agg->filterGen = filterGen_;
    agg->valid = true;
    return agg->value;
}

// ---------------------------------------------------------------------------
// Change log

int ClientDataSet::ChangeCount() const
{
    return Active() ? static_cast<int>(store_->log.size()) : 0;
}

int ClientDataSet::SavePoint() const
{
    return ChangeCount();
}

void ClientDataSet::SetSavePoint(int savePoint)
{
    requireActive();
    Store &s = *store_;
    if (savePoint < 0 || savePoint > static_cast<int>(s.log.size()))
        throw DataSetError(QStringLiteral("セーブポイント %1 は無効です。").arg(savePoint));
    // Pending edits of every cursor are discarded with the changes.
    const std::vector<ClientDataSet *> cursors = s.cursors;
    for (ClientDataSet *c : cursors) {
        if (c->state_ == DataSetState::Edit || c->state_ == DataSetState::Insert) {
            c->discardEdit();
            c->onStoreReset();
        }
    }
    if (savePoint == static_cast<int>(s.log.size()))
        return;
    settle();
    Row *before = cur_;

    // Many rows to take out or put back: set the rows they leave alone aside
    // once, so that each change costs the same whatever the number of rows.
    const auto first = s.log.begin() + savePoint;
    std::optional<BulkRows> bulk;
    if (std::count_if(first, s.log.end(), [](const LogEntry &e) { return e.kind != LogEntry::Modify; }) > 8) {
        std::vector<int> moving;
        for (auto it = first; it != s.log.end(); ++it)
            if (it->kind == LogEntry::Insert && it->row->live)
                moving.push_back(s.indexOf(it->row));
        bulk.emplace(s.rows, std::move(moving));
        s.bulk = &*bulk;
    }

    // The rows whose stored values come back: their in-memory values follow.
    std::vector<Row *> restored;
    ++s.batch;
    while (static_cast<int>(s.log.size()) > savePoint) {
        LogEntry &e = s.log.back();
        Row *row = e.row;
        switch (e.kind) {
        case LogEntry::Modify:
            for (auto &b : e.before)
                row->cells.set(static_cast<size_t>(b.first), b.second);
            if (!e.hadOrig)
                row->orig.clear();
            row->calcValid = false;
            restored.push_back(row);
            break;
        case LogEntry::Insert: {
            int idx = e.index;
            if (bulk) {
                idx = bulk->remove(row);
            } else {
                if (idx < 0 || idx >= static_cast<int>(s.rows.size()) || s.rows[static_cast<size_t>(idx)] != row)
                    idx = s.indexOf(row);
                s.rows.erase(s.rows.begin() + idx);
            }
            row->live = false;
            for (ClientDataSet *c : cursors)
                c->onStoreRemoved(idx, row, nullptr);
            break;
        }
        case LogEntry::Delete: {
            const int idx = std::min(e.index, s.rowCount());
            if (bulk)
                bulk->insert(idx, row);
            else
                s.rows.insert(s.rows.begin() + idx, row);
            row->live = true;
            row->hint = idx;
            row->calcValid = false;
            restored.push_back(row);
            for (ClientDataSet *c : cursors)
                c->onStoreInserted(idx, row, nullptr);
            break;
        }
        }
        s.log.pop_back();
    }
    if (bulk) {
        bulk->finish();
        s.bulk = nullptr;
    }
    --s.batch;
    s.version = nextStoreVersion();
    for (ClientDataSet *c : cursors)
        c->onStoreReset();
    std::sort(restored.begin(), restored.end());
    restored.erase(std::unique(restored.begin(), restored.end()), restored.end());
    for (Row *row : restored)
        if (row->live)
            recalcRow(row);
    afterRowChange(before);
}

void ClientDataSet::WriteOrUndo(const std::function<void()> &write)
{
    requireActive();
    const DataSetState state = state_;
    Row *const editRow = editRow_;
    const std::vector<QVariant> buf = buf_;
    const std::vector<char> mod = mod_;
    const std::vector<QVariant> editCalc = editCalc_;
    const bool modified = modified_;
    std::optional<RowValues> phantom;
    if (state == DataSetState::Insert && phantom_)
        phantom = phantom_->cells;
    const std::shared_ptr<Store> store = store_;
    const int savePoint = static_cast<int>(store->log.size());
    try {
        write();
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        try {
            // A handler may have closed or reopened the rows: nothing to put back then.
            if (Active() && store_ == store) {
                if (static_cast<int>(store->log.size()) > savePoint)
                    SetSavePoint(savePoint);
                settle();
                if (state == DataSetState::Browse) {
                    Cancel();
                } else if (state == DataSetState::Edit && editRow) {
                    if (state_ == DataSetState::Browse && cur_ == editRow) {
                        editRow_ = editRow;
                        setState(DataSetState::Edit);
                    }
                    if (state_ == DataSetState::Edit && editRow_ == editRow) {
                        buf_ = buf;
                        mod_ = mod;
                        editCalc_ = editCalc;
                        modified_ = modified;
                        const int row = pos_;
                        notify([this, row] { emit rowChanged(row); });
                    }
                } else if (state == DataSetState::Insert && phantom && state_ == DataSetState::Insert && phantom_) {
                    phantom_->cells = *phantom;
                    editCalc_ = editCalc;
                    modified_ = modified;
                    const int row = pos_;
                    notify([this, row] { emit rowChanged(row); });
                }
            }
        } catch (...) {
            // The refusal is what the caller reports.
        }
        throw;
    }
}

void ClientDataSet::CancelUpdates()
{
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Cancel();
    SetSavePoint(0);
}

void ClientDataSet::MergeChangeLog()
{
    requireActive();
    Store &s = *store_;
    for (const LogEntry &e : s.log) {
        if (e.row->live) {
            e.row->orig.clear();
            e.row->fromDb = true;
        }
    }
    s.log.clear();
    const std::vector<ClientDataSet *> cursors = s.cursors;
    for (ClientDataSet *c : cursors)
        c->settle();
    s.owned.erase(std::remove_if(s.owned.begin(), s.owned.end(), [](const auto &r) { return !r->live; }),
                  s.owned.end());
    s.version = nextStoreVersion();
}

}  // namespace ds
