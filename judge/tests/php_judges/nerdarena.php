<?php
// Whole jobs graded by NerdArena's own evaluation code (eval/ClassicJudge.php,
// lib/Compiler.php, lib/IsolateJail.php of the checkout named), with the
// adapter's source as the task's grader. Two things stand in for the
// judge's machine: EvalDownloader (which downloads a task's attachments)
// takes them from a folder, and the jail: isolate is the script beside this
// one, and Cgroups, which reads the page cache of isolate's control group
// (and whose file needs PHP 8.3), says 4 MiB. The database is an empty SQLite one in memory that holds the
// task's time and memory limits alone, which Task reads from it; the jobs
// run dry (ClassicJudge's own setDryRun), so no result is written to it.
//
// php nerdarena.php CHECKOUT WORK GRADER_SOURCE
// Prints "ok:" or "FAIL:" per check; exits 1 on a failure.

[$_, $checkout, $work, $grader_source] = $argv;
require_once __DIR__ . '/common.php';

// The judge's configuration as an admin makes it from Config.php.sample:
// the checkout as the root, the jobs and the box in the work folder, the
// isolate beside this script.
$config = file_get_contents("$checkout/Config.php.sample");
$config = str_replace('__DIR__', var_export(rtrim($checkout, '/'), true), $config);
$settings = [
    'EVAL_SAVE_DIR' => "$work/jail/%d/",
    'ISOLATE_COMMAND' => __DIR__ . '/isolate',
    'ISOLATE_BOX' => "$work/isolate/0/box/",
    'LOCALE' => 'C.UTF-8',
    // Compiling may take 60 s rather than 15: the machines that run these
    // tests are shared.
    'EVAL_COMPILE_TIME_LIMIT' => 60.0,
];
foreach ($settings as $name => $value) {
    $config = preg_replace("/const $name = [^;]*;/", "const $name = " . var_export($value, true) . ';', $config);
}
file_put_contents("$work/Config.php", $config);
require_once "$work/Config.php";
@mkdir("$work/jail", 0777, true);
putenv('ISOLATE_STUB_BOX=' . Config::ISOLATE_BOX);

// Core::autoload's paths, without Core::init (a database, a session).
spl_autoload_register(function ($class) {
    foreach (['lib', 'lib/model'] as $path) {
        $file = Config::ROOT . "$path/$class.php";
        if (file_exists($file)) {
            require_once $file;
            return;
        }
    }
});
require_once Config::ROOT . 'lib/third-party/idiorm-1.5.8.php';
require_once Config::ROOT . 'lib/third-party/paris-1.5.6.php';
require_once Config::ROOT . 'common/log.php';
require_once Config::ROOT . 'common/common.php';
require_once Config::ROOT . 'eval/Exceptions.php';
require_once Config::ROOT . 'eval/ClassicJudge.php';

// The task's attachments, as the judge would download them.
$attachments = "$work/attachments";

class EvalDownloader {
    static function saveFile(string $page, string $file, ?string $target): bool {
        global $attachments;
        $source = "$attachments/grader_$file";
        return is_file($source) && (!$target || copy($source, $target));
    }
    static function saveGrader(Task $task, string $target): bool {
        return self::saveFile($task->page_name, $task->evaluator, $target);
    }
    static function saveTestInput(Task $task, int $test, string $target): bool {
        return self::saveFile($task->page_name, "test{$test}.in", $target);
    }
    static function ensureTestOk(Task $task, int $test): bool {
        return self::saveFile($task->page_name, "test{$test}.ok", null);
    }
    static function getTestIn(Task $task, int $test): string {
        global $attachments;
        return "$attachments/grader_test{$test}.in";
    }
    static function getTestOk(Task $task, int $test): string {
        global $attachments;
        return "$attachments/grader_test{$test}.ok";
    }
}

class Cgroups {
    static function getPageCacheSize(): int { return 4096; }
}

ORM::configure('sqlite::memory:');
ORM::raw_execute('create table ia_parameter_value (object_type text, object_id text, parameter_id text, value text)');
ORM::raw_execute("insert into ia_parameter_value values ('task', 'tamor', 'timelimit', '1'),
                                                       ('task', 'tamor', 'memlimit', '65536')");

// Grades one job: tests is a list of [answer file, output or null].
function grade_job($tests) {
    global $attachments, $grader_source;
    put_attachments($attachments, $grader_source, 'grader_eval.cpp', $tests);
    $task = Model::factory('Task')->create([
        'id' => 'tamor', 'title' => 'Tamor', 'page_name' => 'problema/tamor', 'type' => 'classic',
        'evaluator' => 'eval.cpp', 'use_ok_files' => 1, 'test_count' => count($tests), 'test_groups' => '']);
    $job = Model::factory('Job')->create(['id' => 1, 'compiler_id' => 'c', 'file_contents' => CONTESTANT]);
    $judge = new ClassicJudge($job, $task);
    $judge->setDryRun();
    try {
        $result = $judge->run();
        $tests = [];
        foreach ($result->testResults as $number => $test) {
            $tests[$number] = [$test->score, $test->message];
        }
        return [$result->score, $result->message, $tests];
    } catch (EvalException $e) {
        echo 'the job ended: ', $e->getMessage(), "\n";
        return [0, $e->getShortMessage(), []];
    }
}


[$score, $message, $results] = grade_job($tests);
expect('the job is graded whole', 'Evaluare completă', $message);
foreach ($verdicts as $i => [$name, $_a, $_o, $points, $verdict]) {
    expect($name, [$points, $verdict], $results[$i + 1] ?? null);
}
// Each test its own group: the points of the tests that scored add up.
expect("the job's score", 10 + 6 + 4 + 4, $score);

// A broken answer file is the task owner's error, never a score.
[$score, $message, $results] = grade_job([[$answer, "3 1 2\r\n7\r\n"], ["1 x 3\r\n7\r\n", $answer]]);
expect('broken answer file: the task owner\'s error', ['Eroare în configurarea problemei', 0], [$message, $score]);

echo "all checks ran\n";
exit($failures ? 1 : 0);
