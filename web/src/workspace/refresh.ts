// Runs `work` when asked, one run at a time: asks that come while it runs make one more run after it, so the last
// ask is always answered by a run that started after it.
export function oneRunAtATime(work: () => Promise<void>): () => void {
  let running = false;
  let again = false;
  const run = () => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    again = false;
    void work()
      .catch(() => undefined)
      .finally(() => {
        running = false;
        if (again) run();
      });
  };
  return run;
}
