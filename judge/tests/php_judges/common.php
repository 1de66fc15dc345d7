<?php
// What the infoarena and NerdArena drivers share: the checks, the
// contestant's program, the task's attachments and the cases.

$failures = 0;
function expect($what, $wanted, $got) {
    global $failures;
    if ($wanted !== $got) {
        $failures++;
        echo "FAIL: $what: wanted ", var_export($wanted, true), ', got ', var_export($got, true), "\n";
    } else {
        echo "ok: $what\n";
    }
}
// The contestant's program: TASK.in says what it writes. "+" and the bytes
// after the first line go to tamor.out; "-" writes no file at all.
const CONTESTANT = <<<'C'
#include <stdio.h>
int main(void) {
    FILE *in = fopen("tamor.in", "rb");
    int c = fgetc(in);
    if (c != '+')
        return 0;
    while ((c = fgetc(in)) != EOF && c != '\n') {}
    FILE *out = fopen("tamor.out", "wb");
    while ((c = fgetc(in)) != EOF)
        fputc(c, out);
    fclose(out);
    return 0;
}
C;

// The task's attachments as the judge would download them: the evaluator
// under its attachment name, and per test what the program writes (TASK.in)
// and the answer file. tests: a list of [answer file, output or null].
function put_attachments($attachments, $source, $name, $tests) {
    system('rm -rf ' . escapeshellarg($attachments));
    mkdir($attachments, 0777, true);
    copy($source, "$attachments/$name");
    foreach ($tests as $i => [$answer, $output]) {
        $number = $i + 1;
        file_put_contents("$attachments/grader_test$number.in", $output === null ? "-\n" : "+\n$output");
        file_put_contents("$attachments/grader_test$number.ok", $answer);
    }
}

$answer = "1 2 3\r\n7\r\n";
$verdicts = [
    ['10 points', $answer, "3 1 2\r\n7\r\n", 10, 'Cerinta b corecta! punctaj final=10'],
    ['6 points', $answer, "2 3 1\r\n8\r\n", 6, 'Cerinta b gresita! punctaj final=6'],
    ['4 points', $answer, "1 2 4\r\n7\r\n", 4, 'Cerinta b corecta! punctaj final=4'],
    ['0 points', $answer, "1 2 4\r\n8\r\n", 0, 'Cerinta b gresita! punctaj final=0'],
    ['output missing', $answer, null, 0, 'Fisier inexistent punctaj final=0'],
    ['empty output', $answer, '', 0,
     'Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0'],
    // Read in testlib's order this one would earn 10.
    ['answer 1 2 3, output 1 1 3', $answer, "1 1 3\r\n7\r\n", 4, 'Cerinta b corecta! punctaj final=4'],
];
$tests = array_map(function ($v) { return [$v[1], $v[2]]; }, $verdicts);
