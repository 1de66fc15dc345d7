// The facts in Romanian, without diacritics, as the grader's own verdict
// lines are written: a sentence per fact, and the words for the pieces the
// sentences are made of. The output is "fisierul de iesire", of the same
// gender as "fisierul de raspuns", so one sentence fits either file.
#include "explain/explain.h"
#include "explain/text.h"
#include "explain/wording.h"

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/input.h"

// A named namespace: every file of explain/ ends up in one source, where the
// tables of the other languages have functions of the same names.
namespace wording_ro {

// A count before its noun: from 20 on, and for the hundreds, Romanian puts
// "de" between them ("3 valori", "20 de valori", "101 valori").
std::string counted(std::int64_t count, const char* one, const char* many)
{
    // A count of exactly 1 takes the singular noun and never the "de", so the result is "1 octet".
    if (count == 1)
        return concat({"1 ", one});
    // Only the last two digits decide: 120 leaves rest 20 and gives "120 de valori", while 105
    // leaves rest 5 and gives "105 valori".
    std::int64_t rest = count % 100;
    // Zero is excluded on purpose, because its rest is also 0 and would give "0 de valori". A
    // negative count leaves a negative rest under C++ remainder rules, so it never gets "de".
    bool with_de = count != 0 && (rest == 0 || rest >= 20);
    // The plural noun serves every count except 1, zero included: counted(0, "valoare", "valori")
    // yields "0 valori".
    return concat({std::to_string(count), with_de ? " de " : " ", many});
}

// The int is widened to the int64 that counted takes. {hold}, {missing} and {extra} all use this,
// so every count of values is worded the same way.
std::string values_count(int count) { return counted(count, "valoare", "valori"); }

// "prima", "a 4-a".
std::string ordinal(int n) { return n == 1 ? std::string("prima") : concat({"a ", std::to_string(n), "-a"}); }

// "linia 3, coloana 5, octetul 12": where an editor shows it, and the byte
// offset; the offset alone when the line is not known.
std::string position_text(const Spot& s)
{
    // place stays empty when the line is unknown, so the result begins straight at "octetul".
    std::string place;
    // A line of 0 or below means no line and column were worked out for this spot. The column is
    // then ignored as well.
    if (s.line > 0)
        place = concat({"linia ", std::to_string(s.line), ", coloana ", std::to_string(s.column), ", "});
    return concat({place, "octetul ", std::to_string(s.offset)});
}

// Writes the fact's values, separated by spaces; holding_text puts them inside its parentheses.
std::string values_text(const Fact& fact)
{
    std::string text;
    // Both bounds are needed: value_count may be below VALUES_SHOWN, and values past VALUES_SHOWN
    // are never printed.
    for (int i = 0; i < fact.value_count && i < VALUES_SHOWN; ++i) {
        if (i > 0)
            text += ' ';
        text += std::to_string(fact.values[i]);
    }
    // The ellipsis tells the reader there were more values than are printed. A count of exactly
    // VALUES_SHOWN prints every value and adds no ellipsis.
    if (fact.value_count > VALUES_SHOWN)
        text += " ...";
    return text;
}

// "nicio valoare", "1 valoare (7)", "3 valori (1 2 3)".
std::string holding_text(const Fact& fact)
{
    // Zero values get a phrase of their own, because "0 valori ()" would read badly.
    if (fact.value_count == 0)
        return "nicio valoare";
    // Example: the values 1, 2 and 3 give "3 valori (1 2 3)". The count stated is the full
    // value_count, even when the list inside is cut short.
    return concat({values_count(fact.value_count), " (", values_text(fact), ")"});
}

// Builds the {unread} tail that follows a 0x1A in several sentences, leading colon included.
std::string unread_text(std::int64_t unread)
{
    // A negative count means the number of bytes after the 0x1A is not stated, so the sentence
    // only says that nothing after it is read.
    if (unread < 0)
        return ": nimic de dupa el nu se citeste";
    // A single byte gets singular wording of its own instead of a count.
    if (unread == 1)
        return ": octetul de dupa el nu se citeste niciodata";
    // Example: 25 unread bytes give ": cei 25 de octeti de dupa el nu se citesc niciodata".
    if (unread > 1)
        return concat({": cei ", counted(unread, "octet", "octeti"), " de dupa el nu se citesc niciodata"});
    // With zero bytes after the 0x1A there is nothing to say, so the placeholder vanishes and the
    // sentence goes straight on.
    return "";
}

// Romanian names for the steps where a run can fail. Each is a noun phrase that fits after "la" in
// the run_failed and check_failed sentences; the two part (a) line places share one name.
const PlaceName PLACE_NAMES[] = {
    {PLACE_OPEN_REFERENCE, "deschiderea fisierului de raspuns"},
    {PLACE_REFERENCE_EMPTY, "cautarea primei valori a fisierului de raspuns"},
    {PLACE_PAIR_REFERENCE_END, "cautarea sfarsitului primei linii a fisierului de raspuns"},
    {PLACE_PAIR_CONTESTANT_END, "cautarea sfarsitului primei linii a fisierului de iesire"},
    {PLACE_TOO_MANY_VALUES, "retinerea celei de-a 101-a perechi de valori"},
    {PLACE_PAIR_REFERENCE_VALUE, "citirea unei valori de pe prima linie a fisierului de raspuns"},
    {PLACE_COUNT_REFERENCE, "verificarea sfarsitului primei linii a fisierului de raspuns"},
    {PLACE_COUNT_CONTESTANT, "verificarea sfarsitului primei linii a fisierului de iesire"},
    {PLACE_PART_A_RIGHT_LINE, "scrierea liniei cerintei a"},
    {PLACE_PART_A_WRONG_LINE, "scrierea liniei cerintei a"},
    {PLACE_CONTESTANT_PART_B, "cautarea raspunsului la cerinta b in fisierul de iesire"},
    {PLACE_REFERENCE_ANSWER, "citirea raspunsului la cerinta b din fisierul de raspuns"},
    {PLACE_CLOSE_CONTESTANT, "inchiderea fisierului de iesire"},
    {PLACE_EMPTY_LINE, "scrierea liniei goale"},
    {PLACE_VERDICT_LINE, "scrierea liniei cu verdictul"},
};

std::string place_text(FailingPlace place)
{
    // The global ::place_text does the lookup. The row count comes from sizeof, so a row added to
    // PLACE_NAMES needs no other change here.
    return ::place_text(PLACE_NAMES, sizeof PLACE_NAMES / sizeof PLACE_NAMES[0], place, "pasul");
}

// Why the number reader refused a token, as the end of a sentence whose
// subject is the token (or its first 32 bytes).
std::string fault_text(const Fact& fact)
{
    // The word for "digit" is chosen once, so the bad_digit sentence says which kind of digit the
    // byte failed to be.
    const char* digit = fact.hexadecimal_token ? "cifra hexazecimala" : "cifra";
    // at is where the token starts and at2 is the refused byte, so their difference indexes that
    // byte within fact.bytes. For a token at offset 100 whose bad byte is at 103, index is 3.
    std::uint64_t index = fact.at2.offset - fact.at.offset;
    switch (fact.fault) {
    case NumberFault::sign_only: return "este un semn fara nicio cifra dupa el";
    case NumberFault::no_hex_digit: return "nu are nicio cifra hexazecimala dupa \"$\"";
    // Only that one byte is quoted, followed by its own full position so a reader can find it in
    // an editor.
    case NumberFault::bad_digit:
        return concat({"contine ", quoted_bytes(fact.bytes + index, 1), " la ", position_text(fact.at2),
                       ", care nu este ", digit});
    // The stated range depends on the base: a decimal number must fit a signed 32-bit value, while
    // a hexadecimal one only has to fit in 32 bits.
    case NumberFault::too_large:
        return fact.hexadecimal_token ? "are mai multe cifre hexazecimale decat incap in 32 de biti"
                                      : "iese din intervalul pe 32 de biti, de la -2147483648 la 2147483647";
    // none falls out of the switch to the generic "este refuzat", and so does any fault value the
    // switch does not list.
    case NumberFault::none: break;
    }
    return "este refuzat";
}

// The name of the token a fact speaks of: "valoarea 2 de pe prima linie a fisierului de iesire".
std::string role_text(const Fact& fact, const std::string& file_of)
{
    // For a first-line value, fact.count is its 1-based place on the line, so count 2 gives
    // "valoarea 2 de pe prima linie a ...". Every other role is worded as the part (b) answer.
    if (fact.role == Role::first_line_value)
        return concat({"valoarea ", std::to_string(fact.count), " de pe prima linie a ", file_of});
    return concat({"raspunsul la cerinta b al ", file_of});
}

// Romanian meanings for the error codes that have a fixed entry. Codes missing from this table are
// handled in code_meaning after the table search.
const CodeMeaning CODE_MEANINGS_RO[] = {
    {CODE_NO_SUCH_FILE, "fisier inexistent"},
    {CODE_NO_SUCH_PATH, "cale inexistenta"},
    {CODE_TOO_MANY_OPEN_FILES, "prea multe fisiere deschise"},
    {CODE_ACCESS_DENIED, "acces interzis, sau un dosar"},
    {CODE_INVALID_HANDLE, "identificator de fisier invalid"},
    {CODE_SHORT_WRITE, "disc plin: o scriere a stocat mai putini octeti decat i s-au cerut"},
    {CODE_CLOSE_NOT_OPEN, "fisierul nu este deschis"},
    {CODE_READ_NOT_OPEN, "fisierul nu este deschis pentru citire"},
    {CODE_WRITE_NOT_OPEN, "iesirea standard nu este deschisa pentru scriere"},
    {CODE_INVALID_NUMBER, "un numar care nu este un intreg valid"},
    {CODE_PIPE_GONE, "procesul care citea din pipe s-a oprit"},
};

std::string code_meaning(std::uint16_t code)
{
    // The table is searched first, so an entry here wins over the special cases below for the same
    // code.
    for (const CodeMeaning& entry : CODE_MEANINGS_RO)
        if (entry.code == code)
            return entry.meaning;
    // The meaning of CODE_TOO_MANY_VALUES is given here instead of in the table.
    if (code == CODE_TOO_MANY_VALUES)
        return "mai multe valori pe ambele prime linii decat retine evaluatorul";
    // A band of 32 codes starting at DEVICE_FAILURE_BASE is worded by its distance from the base:
    // DEVICE_FAILURE_BASE + 5 gives "eroare de dispozitiv 5".
    if (code >= DEVICE_FAILURE_BASE && code <= DEVICE_FAILURE_BASE + 31)
        return concat({"eroare de dispozitiv ", std::to_string(code - DEVICE_FAILURE_BASE)});
    // Any other code is given by its number alone, so every code yields some text.
    return concat({"codul de eroare ", std::to_string(code)});
}

// "codul 4 (prea multe fisiere deschise)".
std::string code_words(std::uint16_t code)
{
    // Both the number and its meaning are shown, so the code can be matched against other output.
    return concat({"codul ", std::to_string(code), " (", code_meaning(code), ")"});
}

// "o data", "de 2 ori", "de 20 de ori".
std::string times_text(int times)
{
    // 1 has its own fixed words, "o data". Any other count goes through counted with the plural
    // "ori", which also adds "de" from 20 on.
    return times == 1 ? std::string("o data") : concat({"de ", counted(times, "data", "ori")});
}

// One value of a list, as the fact's id states it.
std::string entry_text(const Fact& fact, const ValueEntry& entry)
{
    // entry.place is the value's 1-based place on its line, as stored in the fact.
    std::string value = std::to_string(entry.value);
    std::string place = std::to_string(entry.place);
    switch (fact.id) {
    // Each part (a) repeated-value entry gives counts for both files: times for the output's line
    // and other_times for the answer's. Example: "5 apare pe ea de 3 ori (prima data ca valoarea
    // 1), pe cea a fisierului de raspuns o data".
    case FactId::part_a_repeated:
        return concat({value, " apare pe ea ", times_text(entry.times), " (prima data ca valoarea ", place,
                       "), pe cea a fisierului de raspuns ", times_text(entry.other_times)});
    // The answer-file warning involves only one line, so it gives a single count.
    case FactId::warn_repeated_values:
        return concat({value, " (", times_text(entry.times), ", prima data ca valoarea ", place, ")"});
    // Missing and extra values need only the value and its place, for example "7 (valoarea 3)".
    default: return concat({value, " (valoarea ", place, ")"});
    }
}

// What comes between two entries of a list: "a, b si c"; the longer
// entries of repeated values by semicolons.
std::string joiner(const Fact& fact, bool last)
{
    // part_a_repeated entries contain commas themselves, so they are separated by semicolons to
    // stay readable.
    bool semicolons = fact.id == FactId::part_a_repeated;
    if (!last)
        return semicolons ? "; " : ", ";
    // The last joiner adds "si", so three short entries read "a, b si c".
    return semicolons ? "; si " : " si ";
}

// A list whole up to VALUES_SHOWN entries, else its first ones and how many
// more: the first is the one that decides, and it always shows.
std::string entries_text(const Fact& fact)
{
    // A list of exactly VALUES_SHOWN entries is still shown whole; only a longer list is cut.
    bool long_list = fact.entry_count > VALUES_SHOWN;
    int shown = long_list ? VALUES_SHOWN : fact.entry_count;
    std::string text;
    for (int i = 0; i < shown; ++i) {
        if (i > 0)
            text += joiner(fact, !long_list && i == shown - 1);
        text += entry_text(fact, fact.entries[i]);
    }
    // Example: with entry_count equal to VALUES_SHOWN + 2, the text ends with " si inca 2", or
    // with "; si inca 2" for repeated values.
    if (long_list)
        text += concat({joiner(fact, true), "inca ", std::to_string(fact.entry_count - shown)});
    return text;
}

// The sentences, one per fact. In the patterns: {Nom}/{nom} the file
// ("Fisierul de iesire"), {gen} the file after "a"/"al" ("fisierului de
// iesire"), {at} the position, {ctx} the bytes around it, {at2} the second
// position, {tok} the token, {v}/{v2} the values, {hold} the values held, {n} the count, {nth} "a 4-a", {code} a
// code in words, {unread} the bytes never read after a 0x1A, {end} how a
// line ends, {label}/{Label} the token's role, {why} why a token was
// refused, {step} a failing step, {verdict} and {score}.
const Wording WORDING[] = {
    {FactId::interrupted, "Evaluarea a fost intrerupta cu tasta Break si nu a dat niciun verdict."},
    {FactId::verdict_lost, "Verdictul nu a mai fost scris: scrierea la iesirea standard a esuat cu {code}."},
    {FactId::run_failed, "Evaluarea a esuat la {step}, cu {code}."},
    {FactId::output_unreadable, "Citirea {gen} a esuat la {at}: {nom} nu a putut fi citit in intregime, asa ca "
                                "evaluatorul nu a dat niciun verdict pe el."},
    {FactId::output_close_failed, "Inchiderea {gen} a esuat, cu {code}, asa ca evaluatorul nu a dat niciun verdict "
                                  "pe el."},
    {FactId::answer_unreadable, "Citirea {gen} a esuat la {at}: {nom} nu a putut fi citit in intregime."},
    {FactId::too_many_values, "Ambele prime linii au mai mult de {max} de valori, cele mai multe pe care le retine "
                              "evaluatorul."},
    {FactId::output_not_opened, "{Nom} nu a putut fi deschis: {code}."},
    {FactId::answer_starts_with_mark,
     "{Nom} nu contine nicio valoare: incepe cu un 0x1A la {at}{ctx}, care incheie datele fisierului{unread}."},
    {FactId::answer_blanks_then_mark, "{Nom} nu contine nicio valoare: inaintea unui 0x1A de la {at}{ctx}, care "
                                      "incheie datele fisierului, sunt doar spatii si sfarsituri de linie{unread}."},
    {FactId::answer_empty, "{Nom} nu contine nicio valoare: este gol."},
    {FactId::answer_only_blanks, "{Nom} nu contine nicio valoare: are doar spatii si sfarsituri de linie, pana la "
                                 "sfarsitul lui, la {at}."},
    {FactId::not_an_integer, "{Label} nu este un numar intreg: {tok} la {at}{ctx}."},
    {FactId::why_refused, "De ce: {why}."},
    {FactId::read_failed_in_token, "Citirea {gen} a esuat cu {code} in timp ce se citea {label}, la {at}{after}."},
    {FactId::first_line_ends, "Prima linie a {gen} contine {hold} si se termina la {end}."},
    {FactId::first_line_empty, "Prima linie a {gen} nu contine nicio valoare: se termina la {end}."},
    {FactId::output_empty, "Prima linie a {gen} nu contine nicio valoare: {nom} este gol."},
    {FactId::first_line_goes_on_value, "Prima linie a {gen} contine {hold} si continua cu {nth} valoare, la "
                                       "{at}{ctx}."},
    {FactId::first_line_goes_on_other,
     "Prima linie a {gen} contine {hold} si continua cu {tok} la {at}{ctx}, care nu este un numar intreg."},
    {FactId::first_line_goes_on, "Prima linie a {gen} contine {hold} si continua la {at}{ctx}."},
    {FactId::answer_line_has_value, "Prima linie a {gen} contine o valoare, la {at}{ctx}."},
    {FactId::answer_line_holds_more, "Prima linie a {gen} contine mai multe: {nth} ei valoare este la {at}{ctx}."},
    {FactId::answer_line_goes_on_other,
     "Prima linie a {gen} continua cu {tok} la {at}{ctx}, care nu este un numar intreg."},
    {FactId::answer_line_goes_on, "Prima linie a {gen} continua la {at}{ctx}."},
    {FactId::lf_runs_on, "Aici LF nu incheie o linie, doar CR o incheie: LF-ul {gen} de la {at} se citeste ca "
                         "spatiu, asa ca prima linie continua pe linia de dupa ea."},
    {FactId::lf_blank, "Aici LF nu incheie o linie, doar CR o incheie: LF-ul {gen} de la {at} se citeste ca spatiu."},
    {FactId::hexadecimal, "{tok} al {gen} de la {at} este hexazecimal: se citeste ca {v}."},
    {FactId::hexadecimal_far, "Valoarea {gen} de la {at} este scrisa in hexazecimal, dupa \"$\"."},
    {FactId::cut_in_line, "Numarul {gen} de la {at} are mai mult de 32 de octeti, cei mai multi pe care ii poate "
                          "avea o valoare: primii lui 32 de octeti, {tok}, sunt o valoare, iar ce urmeaza dupa ei se "
                          "citeste separat."},
    {FactId::cut_in_line_far, "Numarul {gen} de la {at} are mai mult de 32 de octeti, cei mai multi pe care ii poate "
                              "avea o valoare: se citeste ca mai multe valori."},
    {FactId::cut_part_b, "Numarul {gen} de la {at} are mai mult de 32 de octeti, cei mai multi pe care ii poate avea "
                         "o valoare: se citesc doar primii lui 32 de octeti, {tok}, ca o valoare, si nimic dupa ei."},
    {FactId::part_a_right, "Cerinta a este corecta: fiecare dintre cele {hold} ale fisierului de raspuns este pe "
                           "ea."},
    {FactId::part_a_wrong, "Cerinta a este gresita: {missing} de pe ea: {entries}."},
    {FactId::part_a_extra, "Prima linie a {gen} contine {extra} pe care prima linie a fisierului de raspuns nu le "
                           "are: {entries}."},
    {FactId::part_a_repeated, "Prima linie a {gen} repeta valori: {entries}."},
    {FactId::answer_first_line, "Prima linie a {gen} contine {hold}."},
    {FactId::part_b_missing_mark_in_line, "Cerinta b lipseste: 0x1A-ul care incheie prima linie incheie datele "
                                          "{gen}."},
    {FactId::part_b_missing_no_cr, "Cerinta b lipseste: {nom} nu contine niciun CR, asa ca tot el este prima lui "
                                   "linie."},
    {FactId::part_b_missing_mark_after_line, "Cerinta b lipseste: un 0x1A imediat dupa sfarsitul primei linii, la "
                                             "{at}{ctx}, incheie datele {gen}{unread}."},
    {FactId::part_b_missing_end_after_line,
     "Cerinta b lipseste: {nom} se termina imediat dupa sfarsitul primei lui linii, la {at}."},
    {FactId::part_b_missing_blanks_mark, "Cerinta b lipseste: dupa prima linie urmeaza doar spatii si sfarsituri de "
                                         "linie, pana la un 0x1A de la {at}{ctx}, care incheie datele "
                                         "fisierului{unread}."},
    {FactId::part_b_missing_blanks_end, "Cerinta b lipseste: dupa prima linie urmeaza doar spatii si sfarsituri de "
                                        "linie, pana la sfarsitul fisierului, la {at}."},
    {FactId::part_b_wrong,
     "Cerinta b este gresita: {nom} da {v}, la {at}{ctx}, iar fisierul de raspuns da {v2}."},
    {FactId::part_b_right, "Cerinta b este corecta: {nom} da {v}, la {at}{ctx}, ca si fisierul de raspuns."},
    {FactId::part_b_counts_zero, "{Nom} nu contine nimic dupa prima lui linie, asa ca raspunsul lui la cerinta b "
                                 "conteaza ca 0."},
    {FactId::mark_after_answer, "Un 0x1A imediat dupa raspunsul {gen}, la {at}, ii incheie datele{unread}."},
    {FactId::check_lost_full_score,
     "Evaluarea fisierului de raspuns fata de el insusi nu a dat niciun verdict: scrierea iesirii ei a esuat cu "
     "{code}."},
    {FactId::check_reopen_failed, "Fisierul de raspuns nu a putut fi deschis a doua oara, ca fisier de iesire: "
                                  "{code}."},
    {FactId::check_blank_first_line, "Prima linie a fisierului de raspuns nu contine nicio valoare: se termina la "
                                     "CR-ul ei de la {at}{ctx}."},
    {FactId::check_skip_advice, "Evaluatorul sare peste astfel de linii doar la inceputul fisierului de raspuns, asa "
                                "ca un fisier de iesire care copiaza acest fisier ia 0 puncte: stergeti liniile "
                                "dinaintea primei linii cu valori."},
    {FactId::check_one_line, "Prima linie a fisierului de raspuns se termina la sfarsitul fisierului, la {at}: nu "
                             "contine niciun CR, asa ca tot fisierul este o singura linie, citita ca {hold}, si nu "
                             "exista raspuns la cerinta b."},
    {FactId::check_crlf_advice, "Incheiati fiecare linie cu CR LF."},
    {FactId::check_line_one_mark, "Prima linie a fisierului de raspuns se termina la un 0x1A de la {at}{ctx}, care "
                                  "incheie datele fisierului{unread}; inaintea lui nu este niciun raspuns la cerinta "
                                  "b."},
    {FactId::check_no_part_b_mark, "Raspunsul la cerinta b lipseste: dupa prima linie (al carei CR este la {at2}) "
                                   "urmeaza doar spatii si sfarsituri de linie, pana la un 0x1A de la {at}{ctx}, care "
                                   "incheie datele fisierului{unread}."},
    {FactId::check_no_part_b_end, "Raspunsul la cerinta b lipseste: dupa prima linie (al carei CR este la {at2}) "
                                  "urmeaza doar spatii si sfarsituri de linie, pana la sfarsitul fisierului, la "
                                  "{at}."},
    {FactId::check_too_many_values, "Prima linie a fisierului de raspuns are mai mult de {max} de valori, cele mai "
                                    "multe pe care le retine evaluatorul."},
    {FactId::check_failed, "Evaluarea fisierului de raspuns fata de el insusi a esuat la {step}, cu {code}."},
    {FactId::check_interrupted, "Evaluarea fisierului de raspuns fata de el insusi a fost intrerupta cu tasta "
                                "Break."},
    {FactId::check_not_ten, "Evaluat fata de el insusi, fisierul de raspuns nu ia 10 puncte: primeste \"{verdict}\" "
                            "cu {score}."},
    {FactId::check_not_ten_no_verdict, "Evaluat fata de el insusi, fisierul de raspuns nu ia 10 puncte."},
    {FactId::score, "Punctaj: {v} pentru cerinta a + {v2} pentru cerinta b = {score}."},
    {FactId::warn_long_number, "Atentie: numarul {gen} de la {at}{ctx} are {n_bytes}, dar evaluatorul citeste cel "
                               "mult 32 de octeti ca o valoare: citeste {tok}{as_value}, si {cut_rest}."},
    {FactId::warn_hexadecimal, "Atentie: {tok} al {gen} de la {at}{ctx} incepe cu \"$\": evaluatorul il citeste ca "
                               "numar hexazecimal, {v}."},
    {FactId::warn_repeated_values,
     "Atentie: prima linie a {gen} contine valori de mai multe ori: {entries}. Cerinta a cere doar ca fiecare valoare "
     "a acestei linii sa fie pe prima linie a fisierului de iesire, cu tot atatea valori in total, asa ca este "
     "corect si un fisier de iesire care le contine de alt numar de ori."},
    {FactId::warn_end_mark, "Atentie: 0x1A-ul {gen} de la {at}{ctx} ii incheie datele pentru evaluator{unread}."},
    {FactId::warn_mixed_line_ends,
     "Atentie: liniile {gen} se termina si cu CR LF (primul la {at}), si cu LF singur (primul la {at2}): "
     "evaluatorul incheie o linie doar la CR si citeste un LF singur ca spatiu."},
    {FactId::warn_more_after_answer, "Atentie: dupa raspunsul la cerinta b, {nom} continua cu {tok} la {at}{ctx}, pe "
                                     "care evaluatorul nu il citeste niciodata."},
};

// How a line ends at the fact's position, after "se termina la".
std::string end_text(const Fact& fact)
{
    // mark says what the line ends on. The CR and 0x1A cases also quote the bytes around that
    // spot, and a 0x1A adds how many bytes after it are never read.
    switch (fact.mark) {
    case Mark::cr: return concat({"CR-ul de la ", position_text(fact.at), context_text(fact.at)});
    case Mark::end_mark:
        return concat({"un 0x1A de la ", position_text(fact.at), context_text(fact.at),
                       ", care incheie datele fisierului", unread_text(fact.unread)});
    case Mark::data_end:
        return concat({"sfarsitul fisierului, la ", position_text(fact.at), context_text(fact.at)});
    // Any other mark, such as an LF or a token, leaves just the position.
    default: return position_text(fact.at);
    }
}

std::string why_text(const Fact& fact)
{
    // For a token cut at 32 bytes, the refusal applies to its first 32 bytes. The sentence first
    // explains the cut and then uses fault_text's words as the predicate of "care".
    std::string text = fact.cut == TokenCut::yes
                           ? concat({"numarul scris acolo are mai mult de 32 de octeti, cei mai multi pe care ii poate "
                                     "avea o valoare; primii lui 32 de octeti se citesc ca o valoare, care ",
                                     fault_text(fact)})
                           : fault_text(fact);
    // When a read failed after the token, that is added, because the quoted bytes may then be only
    // the part read before the failure.
    if (fact.read_failed_after)
        text += "; citirea de dupa el a esuat";
    return text;
}

// Turns one {name} placeholder of a WORDING pattern into words for this fact. Names are compared
// as text and case counts, so "Nom" and "nom" differ only in the capital letter.
std::string argument(const Fact& fact, TextView name)
{
    // answer_named lets a fact from the output side still be worded as being about the answer
    // file.
    bool as_answer = fact.side == FileSide::answer || fact.answer_named;
    std::string file = as_answer ? "fisierul de raspuns" : "fisierul de iesire";
    std::string file_of = as_answer ? "fisierului de raspuns" : "fisierului de iesire";
    // The capitalised forms are for placeholders that open a sentence.
    if (name == "Nom") return capitalised(file);
    if (name == "nom") return file;
    if (name == "gen") return file_of;
    if (name == "at") return position_text(fact.at);
    if (name == "at2") return position_text(fact.at2);
    if (name == "entries") return entries_text(fact);
    // The verb agrees with the count: 1 missing gives "lipseste" and any other count "lipsesc", as
    // in "2 din cele 5 valori ale fisierului de raspuns lipsesc".
    if (name == "missing")
        return concat({std::to_string(fact.entry_count), " din cele ", values_count(fact.value_count),
                       " ale fisierului de raspuns ", fact.entry_count == 1 ? "lipseste" : "lipsesc"});
    if (name == "extra") return values_count(fact.entry_count);
    // Only an integer has a value to give; otherwise the sentence says the bytes read are not an
    // integer.
    if (name == "as_value")
        return fact.integer == Integer::yes ? concat({", ca ", std::to_string(fact.value)})
                                            : ", care nu este un numar intreg";
    // The part (b) answer is read once, so nothing after a cut answer is read. On the first line
    // the rest is read as further values.
    if (name == "cut_rest")
        return fact.role == Role::part_b_answer ? "nimic dupa ei"
                                                : "octetii de dupa ei ca alte valori ale primei linii";
    // Example: a 40-byte number gives "40 de octeti".
    if (name == "n_bytes") return counted(fact.count, "octet", "octeti");
    if (name == "ctx") return context_text(fact.at);
    if (name == "tok") return quoted_bytes(fact.bytes, fact.byte_count);
    if (name == "v") return std::to_string(fact.value);
    if (name == "v2") return std::to_string(fact.value2);
    if (name == "hold") return holding_text(fact);
    if (name == "n") return std::to_string(fact.count);
    // ordinal(1) gives "prima", so the first value reads "prima valoare".
    if (name == "nth") return ordinal(fact.count);
    if (name == "code") return code_words(fact.code);
    if (name == "unread") return unread_text(fact.unread);
    if (name == "end") return end_text(fact);
    if (name == "label") return role_text(fact, file_of);
    if (name == "Label") return capitalised(role_text(fact, file_of));
    if (name == "why") return why_text(fact);
    if (name == "step") return place_text(fact.place);
    if (name == "verdict") return std::string(verdict_text(fact.verdict));
    if (name == "score") return std::to_string(fact.score);
    // The limit is MAX_VALUES itself, so the sentences follow it if it changes.
    if (name == "max") return std::to_string(MAX_VALUES);
    // Only a read that took some bytes before failing names them; with no bytes taken the
    // placeholder is empty.
    if (name == "after")
        return fact.byte_count > 0 ? concat({", dupa primii lui octeti, ", quoted_bytes(fact.bytes, fact.byte_count)})
                                   : "";
    // An unknown name is returned with its braces, so it shows up in the sentence instead of
    // vanishing.
    return concat({"{", name, "}"});
}

// Every kind of fact has its sentence, once.
static_assert(sizeof WORDING / sizeof WORDING[0] == FACT_KINDS, "a sentence for every fact");

} // namespace wording_ro

// Bundles this language's sentence table, its size, the placeholder resolver and the code wording
// into one WordingTable. It is declared outside the namespace, so its name is unique, while the
// functions it points to share names with those of other languages.
const WordingTable WORDING_RO{wording_ro::WORDING, sizeof wording_ro::WORDING / sizeof wording_ro::WORDING[0],
                              wording_ro::argument, wording_ro::code_words};
