<?php
// Whole jobs graded by infoarena's own evaluation code (eval/BaseGrader.php,
// eval/ClassicGrader.php, eval/utilities.php of the checkout named), with
// the adapter's source as the task's evaluator. Two things stand in for the
// judge's machine: copy_grader_file (which downloads a task's attachment)
// copies it from a folder, and ia-sandbox (the jail) is the script beside
// this one. job_test_update, which writes a test's result to the database,
// keeps it for the checks instead.
//
// php infoarena.php CHECKOUT WORK EVALUATOR_SOURCE
// Prints "ok:" or "FAIL:" per check; exits 1 on a failure.

[$_, $checkout, $work, $evaluator_source] = $argv;
require_once __DIR__ . '/common.php';

// The judge's configuration as an admin makes it: config.php and
// eval/config.php from their samples, the root in the work folder, where
// the grader makes its temp and jail folders. No database is reached.
$root = "$work/root/";
foreach (['common', 'eval'] as $folder) {
    @mkdir($root . $folder, 0777, true);
}
file_put_contents("$root/config.php", preg_replace(
    ["/'--write-me-IA_ROOT_DIR--'/", '/--write-me-IA_URL_HOST--/', '/--write-me-[A-Z_]+--/'],
    [var_export($root, true), 'http://localhost', 'unused'],
    file_get_contents("$checkout/config.php.sample")));
// Compiling may take 60 s rather than 15: the machines that run these
// tests are shared.
$eval_config = str_replace("dirname(\$argv[0]) . '/../config.php'", var_export("$root/config.php", true),
                           file_get_contents("$checkout/eval/config.php.sample"));
$eval_config = preg_replace("/define\('IA_JUDGE_COMPILE_TIMELIMIT', [^)]*\)/",
                            "define('IA_JUDGE_COMPILE_TIMELIMIT', 60000)", $eval_config);
file_put_contents("$root/eval/config.php", $eval_config);
require_once "$root/eval/config.php";
foreach (glob("$checkout/common/*") as $path) {
    @symlink($path, IA_ROOT_DIR . 'common/' . basename($path));
}
foreach (['utilities.php', 'Exceptions.php', 'BaseGrader.php', 'ClassicGrader.php'] as $file) {
    @symlink("$checkout/eval/$file", IA_ROOT_DIR . "eval/$file");
}

require_once IA_ROOT_DIR . 'common/log.php';
require_once IA_ROOT_DIR . 'common/common.php';
require_once IA_ROOT_DIR . 'common/task.php';
require_once IA_ROOT_DIR . 'eval/utilities.php';
require_once IA_ROOT_DIR . 'eval/Exceptions.php';
require_once IA_ROOT_DIR . 'eval/ClassicGrader.php';

// The task's attachments, as the judge would download them.
$attachments = "$work/attachments";

function copy_grader_file($task, $filename, $target) {
    global $attachments;
    $source = "$attachments/grader_$filename";
    return is_file($source) && copy($source, $target);
}

$test_updates = [];
function job_test_update($job_id, $test_number, $group, $test_time, $test_mem, $grader_time, $grader_mem,
                         $points, $grader_msg) {
    global $test_updates;
    $test_updates[$test_number] = [$points, $grader_msg];
}

// Grades one job: tests is a list of [answer file, output or null].
function grade_job($evaluator, $tests) {
    global $attachments, $test_updates, $evaluator_source;
    put_attachments($attachments, $evaluator_source, "grader_$evaluator", $tests);
    $task = ['id' => 'tamor', 'type' => 'classic', 'page_name' => 'problema/tamor', 'evaluator' => $evaluator,
             'use_ok_files' => true, 'test_count' => count($tests), 'test_groups' => '', 'timelimit' => 1,
             'memlimit' => 65536];
    $job = ['id' => 1, 'compiler_id' => 'c', 'file_contents' => CONTESTANT];
    $test_updates = [];
    $grader = new ClassicGrader($task, [], $job);
    try {
        $result = $grader->grade();
        return [$result['score'], $result['message'], $test_updates];
    } catch (EvalException $e) {
        echo 'the job ended: ', $e->getMessage(), "\n";
        return [0, $e->getShortMessage(), $test_updates];
    }
}


// eval.cpp is compiled with -m32, eval.cpp-64 with -m64 (compile_file).
foreach (['eval.cpp', 'eval.cpp-64'] as $evaluator) {
    [$score, $message, $updates] = grade_job($evaluator, $tests);
    expect("$evaluator: the job is graded whole", 'Evaluare completa', $message);
    foreach ($verdicts as $i => [$name, $_a, $_o, $points, $verdict]) {
        expect("$evaluator: $name", [$points, $verdict], $updates[$i + 1] ?? null);
    }
    // Each test its own group: the points of the tests that scored add up.
    expect("$evaluator: the job's score", 10 + 6 + 4 + 4, $score);
}

// A broken answer file is the task owner's error, never a score: the job
// stops there, whatever the other tests earned.
[$score, $message, $updates] = grade_job('eval.cpp', [[$answer, "3 1 2\r\n7\r\n"], ["1 x 3\r\n7\r\n", $answer]]);
expect('broken answer file: the task owner\'s error', ['Eroare în configurarea problemei', 0],
       [$message, $score]);
expect('broken answer file: only the test before it graded', [1], array_keys($updates));

echo "all checks ran\n";
exit($failures ? 1 : 0);
