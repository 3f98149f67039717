#include "data/pickers.h"
#include "common/database.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/listdates.h"
#include "data/tables.h"

namespace pickers {

QString designCaption() { return QStringLiteral("TBLBRST1  一覧からの選択"); }

const PickerDefinition &definition(Kind kind)
{
    static const PickerDefinition defs[] = {
        {Kind::Customer, QStringLiteral("FRM_TBLBRSM1"), tables::customerTable().name, QStringLiteral("M1KaiBan"), 7,
         QStringLiteral("お客様"), false, QString()},
        {Kind::Shop, QStringLiteral("FRM_TBLBRSM3"), tables::shopTable().name, QStringLiteral("M3ShpCod"), 4,
         QStringLiteral("店番"), false, QString()},
        {Kind::Dm, QStringLiteral("FRM_TBLBRSM4"), tables::dmMasterTable().name, QStringLiteral("M4DmmBan"), 5,
         QStringLiteral("ＤＭ"), true, QStringLiteral("発送予定日")},
        {Kind::Mail, QStringLiteral("FRM_TBLBRSM6"), tables::mailMasterTable().name, QStringLiteral("M6EmlBan"), 5,
         QStringLiteral("メール"), true, QStringLiteral("送信予定日")},
    };
    return defs[int(kind)];
}

bool descending(Kind kind, int mode) { return (kind == Kind::Dm || kind == Kind::Mail) && mode != 5; }

QString caption(const PickerDefinition &def, const PickerRequest &request)
{
    QString c = designCaption() + QStringLiteral("  ");
    if (request.mode == 1)
        c += QStringLiteral("先頭から　");
    else if (request.mode == 2)
        c += def.word + QLatin1Char('(') + request.startKey + QStringLiteral(")以降　");
    if (def.takesPrefix)
        c += request.captionPrefix;
    return c;
}

QString effectiveStartKey(const PickerRequest &request)
{
    const QString key = request.mode == 1 ? QString() : request.startKey;
    return key.isEmpty() ? QString(12, QLatin1Char(' ')) : key;
}

QString sequenceText(int n) { return QString::number(n).rightJustified(4, QLatin1Char('0')); }

QString sexText(const QString &code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("男 ");
    if (code == QLatin1String("2"))
        return QStringLiteral("女 ");
    return QStringLiteral("？ ");
}

namespace {

QString fitted(const Statement &row, int column, int width)
{
    return SP_FitToByteWidth(SP_TrimAll(row.text(column)), width);
}

// The columns a customer line shows, found once per statement.
const std::vector<QString> &customerLineColumns()
{
    static const std::vector<QString> names = {QStringLiteral("M1KhSraB"), QStringLiteral("M1SakHby"),
                                               QStringLiteral("M1KhSeib"), QStringLiteral("M1KhNamZ"),
                                               QStringLiteral("M1KhNamH"), QStringLiteral("M1KhADD1")};
    return names;
}

QString campaignRest(const Statement &row, const char *date, const char *count, const char *memo)
{
    return listdates::kanji(row.text(QLatin1String(date))) +
           SP_FormatRight(int(row.int32(QLatin1String(count))), QStringLiteral("##,##0")) + QStringLiteral("  ") +
           row.text(QLatin1String(memo)) + QStringLiteral("  ");
}

} // namespace

QString lineRest(Kind kind, const Statement &row)
{
    switch (kind) {
    case Kind::Customer: {
        const std::vector<QString> &names = customerLineColumns();
        const std::vector<int> &c = row.columnsFor(&names, names);
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i] < 0)
                row.text(names[i]); // reports the missing column
        return listdates::slash(row.text(c[0])) + QLatin1Char(' ') + listdates::slash(row.text(c[1])) +
               QLatin1Char(' ') + sexText(row.text(c[2])) + fitted(row, c[3], 14) + QLatin1Char(' ') +
               fitted(row, c[4], 14) + QLatin1Char(' ') + fitted(row, c[5], 20) + QLatin1Char(' ');
    }
    case Kind::Shop:
        return row.text(QStringLiteral("M3ShpNam")) + QStringLiteral("  ");
    case Kind::Dm:
        return campaignRest(row, "M4KihYot", "M4TyuYts", "M4KihMem");
    case Kind::Mail:
        return campaignRest(row, "M6KihYot", "M6TyuYts", "M6KihMem");
    }
    return QString();
}

QString pageLabel(int page) { return QString::number(page) + QStringLiteral(" 頁"); }

PagedQuery pickerQuery(Kind kind, const PickerRequest &request)
{
    const PickerDefinition &def = definition(kind);
    PagedQuery q;
    q.table = def.table;
    q.keyColumn = def.keyColumn;
    q.descending = descending(kind, request.mode);
    q.where = quoteId(def.keyColumn) + QStringLiteral(" >= :startKey");
    q.bindings.push_back({QStringLiteral(":startKey"), effectiveStartKey(request)});
    q.pageSize = 16;
    q.lineRest = [kind](const Statement &row) { return lineRest(kind, row); };
    return q;
}

// ---------------------------------------------------------------------- Pager

Pager::Pager(Database &db, PagedQuery query) : m_db(db), m_query(std::move(query)) {}

bool Pager::open()
{
    m_page = 1;
    m_pageStart.clear();
    readPage();
    return !m_lines.isEmpty();
}

QString Pager::nextPage()
{
    if (m_atEnd)
        return QStringLiteral("次ページはありません");
    ++m_page;
    readPage();
    return QString();
}

QString Pager::previousPage()
{
    if (m_page <= 1)
        return QStringLiteral("前ページはありません");
    --m_page;
    readPage();
    return QString();
}

Statement &Pager::statement(bool fromKey)
{
    PageStatement &ps = m_statements[fromKey ? 1 : 0];
    if (ps.st)
        return *ps.st;
    // Made once per pager: the text, its prepared statement and the places of
    // its parameters and of the key column, for every page read after.
    const QString key = quoteId(m_query.keyColumn);
    QStringList conditions;
    if (!m_query.where.isEmpty())
        conditions << QLatin1Char('(') + m_query.where + QLatin1Char(')');
    if (fromKey)
        conditions << key + (m_query.descending ? QStringLiteral(" <= :pageFrom") : QStringLiteral(" >= :pageFrom"));
    QString sql = QStringLiteral("SELECT * FROM ") + quoteId(m_query.table);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + key + (m_query.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) +
           QStringLiteral(" LIMIT :pageRows");
    Statement &st = m_db.cached(sql);
    for (const auto &binding : m_query.bindings) {
        const int at = st.parameterIndex(binding.first);
        if (at == 0)
            st.bind(binding.first, binding.second); // reports the unknown name
        ps.parameters.push_back(at);
    }
    ps.pageFrom = fromKey ? st.parameterIndex(QStringLiteral(":pageFrom")) : 0;
    ps.pageRows = st.parameterIndex(QStringLiteral(":pageRows"));
    ps.keyColumn = st.columnIndex(m_query.keyColumn);
    if (ps.keyColumn < 0)
        st.text(m_query.keyColumn); // reports the missing column
    ps.st = &st;
    return st;
}

void Pager::readPage()
{
    const bool fromKey = m_page > 1;
    Statement &st = statement(fromKey);
    const PageStatement &ps = m_statements[fromKey ? 1 : 0];
    st.reset();
    for (size_t i = 0; i < m_query.bindings.size(); ++i)
        st.bind(ps.parameters[i], m_query.bindings[i].second);
    if (fromKey)
        st.bind(ps.pageFrom, m_pageStart[size_t(m_page - 1)]);
    st.bind(ps.pageRows, m_query.pageSize + 1);

    m_lines.clear();
    m_keys.clear();
    m_atEnd = true;
    if (m_pageStart.size() < size_t(m_page))
        m_pageStart.resize(size_t(m_page));
    int seq = (m_page - 1) * m_query.pageSize;
    int rows = 0;
    while (st.next()) {
        const QString k = st.text(ps.keyColumn);
        if (rows == 0)
            m_pageStart[size_t(m_page - 1)] = k;
        if (rows == m_query.pageSize) {
            // The first row of the following page: remember where it starts.
            if (m_pageStart.size() <= size_t(m_page))
                m_pageStart.resize(size_t(m_page) + 1);
            m_pageStart[size_t(m_page)] = k;
            m_atEnd = false;
            break;
        }
        ++rows;
        m_keys << k;
        m_lines << sequenceText(++seq) + QStringLiteral(": ") + k + QStringLiteral("  ") +
                       (m_query.lineRest ? m_query.lineRest(st) : QString());
    }
    st.reset();
}

} // namespace pickers
