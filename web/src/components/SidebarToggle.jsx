// Shows or hides the side bar in a narrow window (hidden by the style sheet otherwise).
export default function SidebarToggle({ open, onToggle, toggleRef }) {
  return (
    <button
      ref={toggleRef}
      type="button"
      className="sidebar-toggle"
      aria-label="Tables and views"
      title="Tables and views"
      aria-controls="sidebar"
      aria-expanded={open}
      onClick={onToggle}
    >
      ☰
    </button>
  );
}
