export function NotFound() {
  return (
    <main className="not-found">
      <h1>404</h1>
      <p>This page could not be found.</p>
    </main>
  );
}
