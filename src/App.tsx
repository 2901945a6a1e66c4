export default function App() {
  return (
    <div className="flex h-screen items-center justify-center bg-zinc-950 text-zinc-100">
      <h1 className="text-2xl font-semibold">Larkspur Automation</h1>
    </div>
  );
}
