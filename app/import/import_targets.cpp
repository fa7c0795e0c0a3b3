#include "app/import/import_targets.h"

namespace csvimport {

namespace {

using K = ParamKind;

QList<Param> texts(std::initializer_list<const char *> names)
{
    QList<Param> out;
    for (const char *n : names)
        out << Param{QLatin1String(n), K::Text};
    return out;
}

QList<Param> numbered(const char *stem, int from, int to, const char *suffix = "")
{
    QList<Param> out;
    for (int i = from; i <= to; ++i)
        out << Param{QStringLiteral("%1%2%3").arg(QLatin1String(stem)).arg(i).arg(QLatin1String(suffix)), K::Text};
    return out;
}

const QString kCodeMessage = QStringLiteral("コードNoの関連付けを行ってください。");

QList<Target> build()
{
    QList<Target> t;
    {
        Target m;
        m.call = QStringLiteral("部材");
        m.table = QStringLiteral("T_BUZAI");
        m.idParam = QStringLiteral("BUZAI_ID");
        m.idProcedure = QStringLiteral("STR_GET_BUZAI_ID");
        m.callerDefault = QStringLiteral("B_KUBUN_ID");
        m.cutCode = QStringLiteral("BUZAI_CD");
        m.params = texts({"BUZAI_ID", "B_KUBUN_ID", "BUZAI_CD", "KOMOKU_NAME", "SHIYO"});
        m.params << Param{"M_SU", K::Money} << Param{"Y_SU", K::Money} << Param{"TANI", K::Text};
        for (const char *n : {"TEIKA", "NEBIKI_RITSU", "SHIKIRI_RITSU", "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI"})
            m.params << Param{QLatin1String(n), K::Money};
        m.params << texts({"TEKIYO", "HATTYUSAKI_ID", "SYUKEI_NAME"});
        m.lookups = {{"B_KUBUN_ID", &TDM_db_lookup::CDS_T_B_KUBUN, "B_KUBUN_NAME", "B_KUBUN_ID"},
                     {"HATTYUSAKI_ID", &TDM_db_lookup::CDS_T_HATTYUSAKI, "HATTYUSAKI_NAME", "HATTYUSAKI_ID"}};
        t << m;
    }
    {
        Target c;
        c.call = QStringLiteral("部材の分類");
        c.table = QStringLiteral("T_B_KUBUN");
        c.idParam = QStringLiteral("B_KUBUN_ID");
        c.idProcedure = QStringLiteral("STR_GET_B_KUBUN_ID");
        c.required = QStringLiteral("B_KUBUN_NAME");
        c.requiredMessage = QStringLiteral("分類名の関連付けを行ってください。");
        c.idCopies = {QStringLiteral("B_LINK_ID"), QStringLiteral("B_KUBUN_CD")};
        c.parentParam = QStringLiteral("P_B_LINK_ID");
        c.levelParam = QStringLiteral("NODE_LEVEL");
        c.params = texts({"B_KUBUN_ID", "B_LINK_ID", "P_B_LINK_ID"});
        c.params << Param{"NODE_LEVEL", K::Integer} << texts({"B_KUBUN_CD", "B_KUBUN_NAME"});
        t << c;
    }
    {
        Target f;
        f.call = QStringLiteral("書式");
        f.table = QStringLiteral("T_FORMAT");
        f.idParam = QStringLiteral("FORMAT_ID");
        f.idProcedure = QStringLiteral("STR_GET_FORMAT_ID");
        f.required = f.cutCode = f.codeParam = QStringLiteral("FORMAT_CD");
        f.requiredMessage = kCodeMessage;
        f.params = texts({"FORMAT_ID", "FORMAT_CD", "FORMAT_NAME", "FORMAT_KUBUN", "XLS_PATH1", "XLS_PATH2",
                          "FUNC_FLG", "TANKA_FLG", "DTL_ON_HYOSHI_FLG", "Y_FLG", "HIDE_CHILD_PRINT_FLG",
                          "DTL_NOT_KAIPAGE_FLG", "MIDASHI_B_FLG", "MIDASHI_I_FLG", "MIDASHI_U_FLG", "MIDASHI_FONT"});
        f.params << Param{"RECORD_SU1", K::Integer} << Param{"RECORD_SU2", K::Integer};
        f.params << texts({"SU_DECIMAL_FORMAT", "TANKA_DECIMAL_FORMAT", "SU_FORMAT", "TANKA_FORMAT"});
        f.params << Param{"IMAGE1_XOFF", K::Money} << Param{"IMAGE1_YOFF", K::Money}
                 << Param{"IMAGE1_WIDTH", K::Money};
        f.params << texts({"BIKOU", "H_FUKURIHI_DTL_FLG", "KEI_FLG", "KEI_B_FLG", "KEI_I_FLG", "KEI_U_FLG", "KEI_FONT"});
        t << f;
    }
    {
        Target c;
        c.call = QStringLiteral("顧客");
        c.table = QStringLiteral("T_CUSTMOR");
        c.idParam = QStringLiteral("CUST_ID");
        c.idProcedure = QStringLiteral("STR_GET_CUST_ID");
        c.required = c.cutCode = c.codeParam = QStringLiteral("CUST_CD");
        c.requiredMessage = kCodeMessage;
        c.trim = false;
        c.params = texts({"CUST_ID", "CUST_CD", "CUST_NAME", "CUST_NAME_KANA", "KEISYO", "TEL", "FAX", "MAIL", "YUBIN"});
        c.params << numbered("ADDRESS", 1, 5) << texts({"CUST_BIKOU", "M_SAKI"});
        t << c;
    }
    {
        Target s;
        s.call = QStringLiteral("社員");
        s.table = QStringLiteral("T_SYAIN");
        s.idParam = QStringLiteral("SYAIN_ID");
        s.idProcedure = QStringLiteral("STR_GET_SYAIN_ID");
        s.required = s.cutCode = s.codeParam = QStringLiteral("SYAIN_CD");
        s.requiredMessage = kCodeMessage;
        s.params = texts({"SYAIN_ID", "SYAIN_CD", "SYAIN_NAME", "SYAIN_NAME_KANA"});
        s.params << Param{"BIRTH", K::Timestamp} << texts({"TEL", "FAX", "MAIL", "YUBIN"});
        s.params << numbered("ADDRESS", 1, 5) << texts({"SYAIN_BIKOU", "IMAGE1"});
        t << s;
    }
    {
        Target h;
        h.call = QStringLiteral("発注先");
        h.table = QStringLiteral("T_HATTYUSAKI");
        h.idParam = QStringLiteral("HATTYUSAKI_ID");
        h.idProcedure = QStringLiteral("STR_GET_HATTYUSAKI_ID");
        h.required = h.cutCode = h.codeParam = QStringLiteral("HATTYUSAKI_CD");
        h.requiredMessage = kCodeMessage;
        h.params = texts({"HATTYUSAKI_ID", "HATTYUSAKI_CD", "HATTYUSAKI_NAME", "HATTYUSAKI_NAME_KANA", "KEISYO",
                          "SYOZOKU_ID", "TEL", "FAX", "MAIL", "YUBIN"});
        h.params << numbered("ADDRESS", 1, 5) << texts({"HATTYUSAKI_BIKOU"});
        h.params << numbered("T_KOMOKU", 1, 9, "_STR") << numbered("T_KOMOKU", 1, 9) << texts({"LIST_FLG"});
        h.lookups = {{"SYOZOKU_ID", &TDM_db_lookup::CDS_T_H_SYOZOKU, "SYOZOKU_NAME", "SYOZOKU_ID", true}};
        t << h;
    }
    {
        Target k;
        k.call = QStringLiteral("工事");
        k.table = QStringLiteral("T_KOJI");
        k.idParam = QStringLiteral("KOJI_ID");
        k.idProcedure = QStringLiteral("STR_GET_KOJI_ID");
        k.required = k.cutCode = k.codeParam = QStringLiteral("KOJI_CD");
        k.requiredMessage = kCodeMessage;
        k.callerDefault = QStringLiteral("K_FOLDER_ID");
        k.params = texts({"KOJI_ID", "KOJI_CD", "KOJI_NAME", "KOJI_BASYO", "K_FOLDER_ID", "CUST_NAME", "KEISYO", "YUBIN"});
        k.params << numbered("ADDRESS", 1, 5) << texts({"TEL", "FAX", "SYAIN_ID", "JYOKYO_FLG"});
        k.params << Param{"K_DATE", K::Timestamp} << Param{"KOKI_S", K::Timestamp} << Param{"KOKI_E", K::Timestamp};
        k.params << numbered("IMAGE", 1, 4) << numbered("FILE", 1, 5, "_STR") << numbered("FILE", 1, 5)
                 << texts({"FILE_FOLDER", "BIKOU", "K_SAKI"});
        for (const char *col : {"M_KEI", "M_TAX", "M_KEI_KOMI", "Y_KEI", "Y_TAX", "Y_KEI_KOMI", "K_KEI", "K_TAX",
                                "K_KEI_KOMI", "S_KEI", "S_TAX", "S_KEI_KOMI", "N_KEI_KOMI", "T_KEI", "T_TAX",
                                "T_KEI_KOMI", "G_KEI", "G_TAX", "G_KEI_KOMI"})
            k.constants << qMakePair(QString::fromLatin1(col), QStringLiteral("0"));
        k.lookups = {{"K_FOLDER_ID", &TDM_db_lookup::CDS_T_K_FOLDER, "K_FOLDER_NAME", "K_FOLDER_ID"},
                     {"SYAIN_ID", &TDM_db_lookup::CDS_T_SYAIN, "SYAIN_NAME", "SYAIN_ID"}};
        t << k;
    }
    return t;
}

}  // namespace

const Lookup *Target::lookupOf(const QString &param) const
{
    for (const Lookup &l : lookups)
        if (l.param == param)
            return &l;
    return nullptr;
}

const QList<Target> &Targets()
{
    static const QList<Target> targets = build();
    return targets;
}

const Target *FindTarget(const QString &call)
{
    for (const Target &t : Targets())
        if (t.call == call)
            return &t;
    return nullptr;
}

QString InsertSql(const Target &target)
{
    QStringList columns, values;
    for (const Param &p : target.params) {
        columns << p.name;
        values << u':' + p.name;
    }
    for (const auto &[column, literal] : target.constants) {
        columns << column;
        values << literal;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(target.table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

}  // namespace csvimport
