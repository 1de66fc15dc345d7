// The checker a judge would write by hand for this task, with iostreams:
// read the first lines into vectors, check containment and counts, then
// compare one more number from each file. Built as such a checker usually
// is (g++ -O2, linked dynamically).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace std;

static bool read_line_values(istream& in, vector<long long>& values)
{
    string line;
    if (!getline(in, line))
        return true;
    istringstream fields(line);
    string token;
    while (fields >> token) {
        istringstream number(token);
        long long v;
        char rest;
        if (!(number >> v) || number >> rest)
            return false;
        values.push_back(v);
    }
    return true;
}

static int verdict(const string& text, int score)
{
    cout << text << " punctaj final=" << score << endl;
    return 0;
}

int main()
{
    ifstream reference("tamor.rez");
    ifstream contestant("tamoret.out");
    if (!contestant)
        return verdict("Fisier inexistent", 0);
    vector<long long> expected, given;
    read_line_values(reference, expected);
    if (expected.empty())
        return verdict("Fisier vid", 0);
    if (!read_line_values(contestant, given))
        return verdict("Date insuficiente", 0);
    if (expected.size() != given.size())
        return verdict("Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a!", 0);

    int score = 0;
    bool part_a = all_of(expected.begin(), expected.end(),
                         [&](long long v) { return find(given.begin(), given.end(), v) != given.end(); });
    if (part_a) {
        score += 6;
        cout << "Cerinta a corecta!" << score << endl;
    } else {
        cout << "Cerinta a incorecta!" << score << endl;
    }

    long long expected_b = 0, given_b = 0;
    reference >> expected_b;
    if (!(contestant >> given_b)) {
        if (contestant.eof())
            return verdict("Lipsa cerinta b!", score);
        return verdict("Date incorecte in fisier!", score);
    }
    if (expected_b != given_b)
        return verdict("Cerinta b gresita!", score);
    cout << endl;
    return verdict("Cerinta b corecta!", score + 4);
}
