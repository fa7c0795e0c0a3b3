#pragma once
// TMathsParser: compiles an arithmetic expression typed by a user into a flat
// list of operations over numbered value slots, then evaluates that list as
// often as needed with new values of its eight variables.
//
// Accepted language: numbers (digits with at most one "."), the variables
// named by V1Name..V8Name, the constant pi, the functions exp ln log10 sin cos
// tan abs arcsin arccos arctan erf erfc sqrt (each followed by its bracket
// group), brackets ( [ { and ) ] } interchangeably, and the operators
// ^ (tightest, left to right), * and /, + and - (ordinary left-to-right
// arithmetic). A "-" at the start of a group or directly after an operator
// negates what follows it (2^-2 = 0.25, -2^2 = -4). Letter case and blanks do
// not matter; ")(" multiplies.
//
// Usage: SetExpression() compiles (and throws on a bad text), Value()
// evaluates with the current V1..V8.

#include <QString>

#include <stdexcept>

class QWidget;

// Common base of the errors the parser raises; what() carries the message in
// UTF-8, message() the same text as a QString.
class EMathsParserError : public std::runtime_error {
public:
    explicit EMathsParserError(const QString &message);
    QString message() const;
};

// The counts of opening and closing brackets differ.
class EMissMatchingBracket : public EMathsParserError {
public:
    using EMathsParserError::EMathsParserError;
};

// Something is left that is no number, variable, function, bracket or
// operator, or the parts do not fit together.
class ESyntaxError : public EMathsParserError {
public:
    using EMathsParserError::EMathsParserError;
};

// FindRoot was given an interval whose end values have the same sign.
class EInvalidInterval : public EMathsParserError {
public:
    using EMathsParserError::EMathsParserError;
};

// A number is malformed ("1..2", a lone ".").
class EConvertError : public EMathsParserError {
public:
    using EMathsParserError::EMathsParserError;
};

class TMathsParser {
public:
    TMathsParser();

    // Writing the expression compiles it. Throws EMissMatchingBracket,
    // EConvertError or ESyntaxError; Ready is false until it has succeeded.
    QString Expression() const { return FExpression; }
    void SetExpression(const QString &expression);

    // Evaluates the compiled operations with the current variable values;
    // 0 when nothing has been compiled (or the last compilation failed).
    double Value();

    // Values and names of the variables, index 1..8 (index 0 is unused).
    double V[9] = {};
    QString VName[9];

    double V1() const { return V[1]; }
    double V2() const { return V[2]; }
    double V3() const { return V[3]; }
    double V4() const { return V[4]; }
    double V5() const { return V[5]; }
    double V6() const { return V[6]; }
    double V7() const { return V[7]; }
    double V8() const { return V[8]; }
    void SetV1(double v) { V[1] = v; }
    void SetV2(double v) { V[2] = v; }
    void SetV3(double v) { V[3] = v; }
    void SetV4(double v) { V[4] = v; }
    void SetV5(double v) { V[5] = v; }
    void SetV6(double v) { V[6] = v; }
    void SetV7(double v) { V[7] = v; }
    void SetV8(double v) { V[8] = v; }

    QString V1Name() const { return VName[1]; }
    QString V2Name() const { return VName[2]; }
    QString V3Name() const { return VName[3]; }
    QString V4Name() const { return VName[4]; }
    QString V5Name() const { return VName[5]; }
    QString V6Name() const { return VName[6]; }
    QString V7Name() const { return VName[7]; }
    QString V8Name() const { return VName[8]; }
    void SetV1Name(const QString &s) { VName[1] = s; }
    void SetV2Name(const QString &s) { VName[2] = s; }
    void SetV3Name(const QString &s) { VName[3] = s; }
    void SetV4Name(const QString &s) { VName[4] = s; }
    void SetV5Name(const QString &s) { VName[5] = s; }
    void SetV6Name(const QString &s) { VName[6] = s; }
    void SetV7Name(const QString &s) { VName[7] = s; }
    void SetV8Name(const QString &s) { VName[8] = s; }

    // 1: messages and help in Japanese; any other value: English.
    short Language = 1;

    // Message of the last error raised.
    QString ErrMsg;
    // True after a successful compilation, false from the start of one.
    bool Ready = false;
    // Substitution rank of each variable name (index 1..8): 1 for the name
    // substituted first (the longest; among equal lengths the higher number).
    short RankingOfLength[9] = {};
    // Halvings planned by FindRoot, or function evaluations of FindOptimumValue.
    int NumCalc = 0;

    // Fills RankingOfLength from the current names.
    void SortLengthOfVariable();

    // Shows the syntax help in a plain message box.
    void ShowHelp(QWidget *parent = nullptr) const;

    // Sets V1Name..V8Name to the distinct words of an expression, in order of
    // first appearance; `exception` is a comma-separated list of words that
    // are not variables. Nothing changes when no variable text is left.
    void DetectVariables(const QString &expression, const QString &exception);

    // The numeric routines compile `expression` and vary the first variable.
    // Root by bisection; throws EInvalidInterval without a sign change.
    double FindRoot(const QString &expression, double lowerBoundary, double upperBoundary,
                    double accuracy);
    // Integral by adaptive Simpson's rule over `division` intervals.
    double Integrate(const QString &expression, double lowerBoundary, double upperBoundary,
                     int division);
    // Golden-section search: sign 1 finds a maximum, -1 (and 0) a minimum.
    double FindOptimumValue(const QString &expression, double lowerBoundary,
                            double upperBoundary, double accuracy, short sign);

    // The complementary error function by its Chebyshev fit (fractional error
    // below 1.2e-7).
    static double Erfc(double x);
    // x to the power y: whole exponents by repeated squaring (a negative base
    // allowed), otherwise 0 for a zero base and e^(y ln x).
    static double Power(double x, double y);

private:
    static constexpr int kSlots = 100;

    void compile(const QString &expression);
    void clearCompiled();
    [[noreturn]] void raiseBracketError();
    [[noreturn]] void raiseSyntaxError();
    [[noreturn]] void raiseInvalidInterval();
    [[noreturn]] void raiseConvertError(const QString &text);
    double convertNumber(const QString &text);
    void checkNames();
    void checkStructure(const QString &coded);
    void splitOperation(QString &content, int at, short code);
    int nextOperationSlot();
    short slotAt(const QString &content, qsizetype at);
    double ValueAt(double x);

    QString FExpression;

    double P[kSlots] = {};
    short NumParam = 10;
    short Operation[kSlots] = {};
    short Former[kSlots] = {};
    short Latter[kSlots] = {};
    short Sign[kSlots] = {};
    short NumOperation = 0;
    // Running operation count while compiling; split position in Integrate.
    int k = 0;
};
